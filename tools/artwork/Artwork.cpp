/*
 * Builds the table of artwork images and composes a preview window from them. Each table entry
 * holds a file name, a pixel size and a function that draws the image when called, so building the
 * table draws nothing. The preview gets its images by name through a callback and places them in
 * window points on a canvas of two pixels per point. Names used there have to match the names in
 * the table if the callback looks them up by it.
 */
#include "Artwork.h"
#include "ArtworkDrawing.h"
#include "core/JuceCompat.h"
#include "ui/WindowLayout.h"

#include <cmath>

using namespace ArtworkDrawing;

namespace Artwork
{
    std::vector<Resource> allResources()
    {
        // The sizes repeat what the drawing functions create for themselves, such as 142 x 143 in
        // drawSliderBall(), so both places must change together. The tooltips receive their size
        // as arguments instead.
        std::vector<Resource> resources {
            { "ORVANT_2_BG_2.png", 1239, 1302, drawFaceplate },
            { "ORVANT_2_BG_2_window_size.png", orvant::WindowLayout::width, orvant::WindowLayout::height, [] { return drawFaceplateAtScale (1); } },
            { "ORVANT_2_BG_2_at_2x.png", 826, 868, [] { return drawFaceplateAtScale (2); } },
            { "glow_mask.png", 350, 364, drawGlowMask },
            { "slider_ball_with_line.png", 142, 143, drawSliderBall },
            { "knob_line_2_new.png", 260, 260, drawKnobStroke },
            { "ToolTip_Immerse2.png", 153, 113, [] { return drawTooltip (153, 113); } },
            { "ToolTip_Hue2.png", 189, 113, [] { return drawTooltip (189, 113); } },
            { "ToolTip_Expanse2.png", 141, 113, [] { return drawTooltip (141, 113); } },
            { "ToolTip.png", 204, 136, [] { return drawTooltip (204, 136); } },
        };

        // Captures style by value because the drawing functions run after the loop has ended.
        // Together with the lists below this adds 12 entries to the 10 above.
        for (int style = 0; style < 3; ++style)
        {
            const juce::String base = juce::String ("dropdown_") + styleFileWords[static_cast<size_t> (style)] + "_selected";
            resources.push_back ({ base + ".png", 276, 135, [style] { return drawClosedPill (style, false); } });
            resources.push_back ({ base + "_hovered.png", 276, 135, [style] { return drawClosedPill (style, true); } });
        }

        // Here lit is a row of the open list, 0 or 1, and not a style index; openListName() and
        // drawOpenList() translate it the same way.
        for (int selected = 0; selected < 3; ++selected)
            for (int lit = 0; lit < 2; ++lit)
                resources.push_back ({ openListName (selected, lit), 276, openListHeight,
                                       [selected, lit] { return drawOpenList (selected, lit); } });

        return resources;
    }

    juce::Image composePreview (const std::function<juce::Image (const juce::String&)>& imageNamed)
    {
        constexpr float scale = 2.0f;
        juce::Image preview (juce::Image::ARGB, orvant::WindowLayout::width * 2, orvant::WindowLayout::height * 2, true);
        juce::Graphics g (preview);
        g.addTransform (juce::AffineTransform::scale (scale));

        // Control images hold two pixels per point, so half their pixel size is their size in
        // points: 276 pixels become 138 points, which land on 276 preview pixels.
        const auto drawHalf = [&g] (const juce::Image& image, float x, float y) {
            g.drawImage (image, { x, y, image.getWidth() * 0.5f, image.getHeight() * 0.5f });
        };

        g.drawImage (imageNamed ("ORVANT_2_BG_2.png"), orvant::WindowLayout::window.toFloat());

        // The style selector's pill at local (0, 7).
        const auto selector = orvant::WindowLayout::styleSelector.toFloat();
        drawHalf (imageNamed ("dropdown_cathedral_selected_hovered.png"), selector.getX(), selector.getY() + 7.0f);

        // Slider balls: drawn 71 x 71 centred on their track points (track y 217 is the top, 312 the bottom).
        const auto ball = imageNamed ("slider_ball_with_line.png");
        const float hueBallY = 290.0f;
        // The corner is floor(105) = 105 across. The pearl's centre is 25.5 points into the image,
        // so it lands at 130.5, which is hueSlotX.
        drawHalf (ball, std::floor (140.5f - 35.5f), std::floor (hueBallY - 35.75f));
        drawHalf (ball, std::floor (305.5f - 35.5f), std::floor (240.0f - 35.75f));

        // Knob stroke at 25 %: rotated about (211, 258), 70 % opacity.
        const auto stroke = imageNamed ("knob_line_2_new.png");
        // 4.6076694 radians is the 264 degree sweep of the knob, so a quarter of it turns the
        // stroke by 66 degrees.
        const float angle = 4.6076694f * 0.25f;
        g.setOpacity (0.7f);
        // The order matters: halve to 130 points, bring the image's centre to the origin, rotate,
        // then move to the knob's centre. Rotating before centring would swing the stroke round
        // the image's corner.
        g.drawImageTransformed (stroke, juce::AffineTransform::scale (0.5f).translated (-65.0f, -65.0f).rotated (angle).translated (211.0f, 258.0f));
        g.setOpacity (1.0f);

        // A value bubble beside the Hue ball, with its text.
        // The selector open (Cathedral selected, Canyon lit), cut at the component's 100 px height.
        {
            // Restores the clip at the end of the block, so the bubble below is not cut to the
            // selector.
            juce::Graphics::ScopedSaveState state (g);
            g.reduceClipRegion (orvant::WindowLayout::styleSelector);
            drawHalf (imageNamed ("new_dropdown_open/dropdown_open_if_cathedral_canyon_hovered.png"), selector.getX(), selector.getY() + 34.0f);
        }

        // Bubble: left edge 2 px left of the ball path, bottom 4 px below the anchor.
        const auto bubble = imageNamed ("ToolTip_Hue2.png");
        // For the 189 x 113 image this gives a left edge of 138.5 and a top of 290 + 4 - 56.5 =
        // 237.5.
        const juce::Rectangle<float> bubbleArea { 140.5f - 2.0f, hueBallY + 4.0f - bubble.getHeight() * 0.5f,
                                                  bubble.getWidth() * 0.5f, bubble.getHeight() * 0.5f };
        drawHalf (bubble, std::floor (bubbleArea.getX()), std::floor (bubbleArea.getY()));
        g.setColour (juce::Colours::white);
        g.setFont (orvant::JuceCompat::makeFont ("Liberation Sans", 12.0f, juce::Font::plain));
        // The shift by (-2, -10) puts the text on the centre of the pill that drawTooltip() draws,
        // which is off the image's centre by the same amount.
        g.drawText ("Bright", bubbleArea.reduced (4.0f, 2.0f).translated (-2.0f, -10.0f), juce::Justification::centred, false);

        return preview;
    }
}
