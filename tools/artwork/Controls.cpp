/*
 * Draws the movable and changing controls: slider ball, knob stroke, style selector and value
 * bubbles. Each image starts transparent and is drawn in points at two pixels per point, with
 * shadows under the bodies and details on top. The positions inside the images are part of the
 * contract, because the preview places whole images and relies on where the visible part sits in
 * them. visibleOptions() decides which styles an open list shows, for both its drawing and its
 * file name, so the two agree on which style is lit.
 */
#include "ArtworkDrawing.h"

#include <cmath>

namespace ArtworkDrawing
{
    //==============================================================================
    /** Slider thumb: a pearl whose visible centre sits 10 px left of and 12 px above the
        drawn image's centre, where the slider's hit area and mouse offset expect it. */
    Image drawSliderBall()
    {
        Image image = blankImage (142, 143);
        Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (2.0f));

        // In points this is (25.5, 23.75) in an image of 71 x 71.5. The space left over to the
        // right and below takes the shadow.
        const Point<float> c { 71.0f * 0.5f - 10.0f, 71.5f * 0.5f - 12.0f };
        const float r = 11.5f;

        Path ball;
        ball.addEllipse (c.x - r, c.y - r, 2 * r, 2 * r);
        // Offset to the right and down, to match the highlight at the upper left. It comes first
        // so that the pearl covers its filled middle.
        softShadow (g, ball, Colour (0x45402818), 6.0f, { 3.5f, 4.5f });

        juce::ColourGradient pearl (Colour (0xfffffdfa), c.x - r * 0.4f, c.y - r * 0.45f, Colour (0xffcdbfb2), c.x + r * 0.7f, c.y + r * 0.9f, true);
        pearl.addColour (0.55, Colour (0xffefe6dd));
        g.setGradientFill (pearl);
        g.fillPath (ball);

        // A warm sheen low on the right, as on real nacre.
        juce::ColourGradient sheen (Colour (0x55e8b894), c.x + r * 0.5f, c.y + r * 0.55f, Colour (0x00e8b894), c.x, c.y, true);
        // Painted over the whole ball, but it fades to nothing at the centre, so the upper left
        // keeps the pearl's own colour.
        g.setGradientFill (sheen);
        g.fillPath (ball);

        g.setColour (Colour (0x33503a28));
        g.strokePath (ball, juce::PathStrokeType (0.6f));

        // In units of the radius 11.5, the focus is about 4.4 left of and 4.8 above the centre,
        // and the ellipse is 9.2 x 6.9 points.
        specularHighlight (g, c, r, Colour (0xf0ffffff), { -0.38f, -0.42f }, { -0.75f, -0.8f, 0.8f, 0.6f });
        return image;
    }

    /** Knob indicator: one brown stroke below-left of the centre at the minimum, pointing at it. */
    Image drawKnobStroke()
    {
        Image image = blankImage (260, 260);
        Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (2.0f));

        // The exact middle of the 130 point square. The image is turned about this point, so
        // moving it would make the stroke wobble round the knob.
        const Point<float> c { 65.0f, 65.0f };
        const float a = juce::degreesToRadians (knobStartDegrees);
        // Angles run clockwise from twelve o'clock with y pointing down, hence sin for x and -cos
        // for y. At 228 degrees this is about (-0.74, 0.67), down and to the left.
        const Point<float> direction { std::sin (a), -std::cos (a) };
        const auto inner = c + direction * 24.0f;
        // With its round cap the stroke ends 41 + 1.7 = 42.7 points from the centre, well inside
        // the 65 available, so no rotation cuts it off.
        const auto outer = c + direction * 41.0f;

        g.setColour (Colour (0x30000000));
        // This shadow is part of the image, so its direction turns with the stroke.
        g.drawLine ({ inner.translated (0.4f, 0.8f), outer.translated (0.4f, 0.8f) }, 4.2f);
        Path stroke;
        stroke.startNewSubPath (inner);
        stroke.lineTo (outer);
        g.setColour (Colour (0xff6a4630));
        g.strokePath (stroke, juce::PathStrokeType (3.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        return image;
    }

    namespace
    {
        //==============================================================================
        const std::array<const char*, 3> styleWords { "CANYON", "CATHEDRAL", "INFERNO" };

        /** The two styles an open list offers: the others, in ascending order. */
        std::array<size_t, 2> visibleOptions (int selected)
        {
            // selected must be 0, 1 or 2, because any other value would leave three styles for two
            // slots. For 1 the result is { 0, 2 }.
            std::array<size_t, 2> options {};
            size_t n = 0;
            for (int s = 0; s < 3; ++s)
                if (s != selected)
                    options[n++] = static_cast<size_t> (s);
            return options;
        }

        void drawChevron (Graphics& g, Point<float> centre, Colour colour)
        {
            Path chevron;
            // y grows downwards, so the middle point is the lowest and the chevron points down.
            chevron.startNewSubPath (centre.x - 3.2f, centre.y - 1.6f);
            chevron.lineTo (centre.x, centre.y + 1.6f);
            chevron.lineTo (centre.x + 3.2f, centre.y - 1.6f);
            g.setColour (colour);
            g.strokePath (chevron, juce::PathStrokeType (1.3f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }

    }

    /** The closed selector: a pill spanning image columns 40..234 and rows 37..68. */
    Image drawClosedPill (int style, bool hovered)
    {
        Image image = blankImage (276, 135);
        Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (2.0f));

        const Rectangle<float> pill { 20.0f, 18.5f, 97.0f, 15.5f };
        Path shape;
        // Half the height as corner radius turns both ends into half circles.
        shape.addRoundedRectangle (pill, pill.getHeight() * 0.5f);
        softShadow (g, shape, Colour (hovered ? 0x40603a20 : 0x30402818), 5.0f, { 0.0f, 2.5f });

        const Colour top = hovered ? Colour (0xfffffaf4) : Colour (0xfff8f3ec);
        const Colour bottom = hovered ? Colour (0xfff3e3d3) : Colour (0xffe9dfd3);
        g.setGradientFill (juce::ColourGradient (top, 0.0f, pill.getY(), bottom, 0.0f, pill.getBottom(), false));
        g.fillPath (shape);

        g.setColour (hovered ? copper.withAlpha (0.85f) : Colour (0x40503a28));
        g.strokePath (shape, juce::PathStrokeType (hovered ? 0.9f : 0.6f));

        g.setColour (hovered ? copper : ink);
        // The text sits 4 points left of the pill's centre to leave room for the chevron at the
        // right. The y given is a baseline, so it lies 2.5 below the middle to centre the capitals
        // by eye.
        drawSpacedText (g, styleWords[static_cast<size_t> (style)], lato (7.0f, "Bold"), 0.28f, { pill.getCentreX() - 4.0f, pill.getCentreY() + 2.5f });
        drawChevron (g, { pill.getRight() - 10.0f, pill.getCentreY() }, hovered ? copper : inkSoft);
        return image;
    }

    /** The open list: two rows below the pill, opaque from image row 16, split where the
        selector's hit test splits them. */
    Image drawOpenList (int selected, int litRow)
    {
        // Every style's list the same: two rows at their full height.
        Image image = blankImage (276, openListHeight);
        Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (2.0f));

        const float top = 8.0f;
        // The preview places this image at y 34 in the selector, and 34 + 30.25 = 64.25. Moving
        // the split here without the hit test would light one row while the pointer selects the
        // other.
        const float split = 30.25f; // local y 64.25 in the selector
        const float bottom = 56.0f;
        const Rectangle<float> list { 20.0f, top, 97.0f, bottom - top };

        Path shape;
        shape.addRoundedRectangle (list, 7.5f);
        softShadow (g, shape, Colour (0x38402818), 7.0f, { 0.0f, 3.5f });
        g.setGradientFill (juce::ColourGradient (Colour (0xfffbf7f1), 0.0f, list.getY(), Colour (0xffeee5da), 0.0f, list.getBottom(), false));
        g.fillPath (shape);
        g.setColour (Colour (0x40503a28));
        g.strokePath (shape, juce::PathStrokeType (0.6f));

        const auto options = visibleOptions (selected);

        // The rows are not equally high: 22.25 points above the split and 25.75 below it. Text and
        // highlight are placed from each row's own area for that reason.
        const std::array<Rectangle<float>, 2> rows { Rectangle<float> (list.getX(), top, list.getWidth(), split - top),
                                                     Rectangle<float> (list.getX(), split, list.getWidth(), bottom - split) };

        for (size_t row = 0; row < 2; ++row)
        {
            const auto area = rows[row];
            // litRow counts rows from the top, not styles. A value other than 0 or 1 lights
            // neither row.
            const bool lit = static_cast<int> (row) == litRow;

            if (lit)
            {
                Path highlight;
                highlight.addRoundedRectangle (area.reduced (3.0f, 2.0f), 5.0f);
                g.setGradientFill (juce::ColourGradient (copperLight.withAlpha (0.55f), 0.0f, area.getY(), copper.withAlpha (0.45f), 0.0f, area.getBottom(), false));
                g.fillPath (highlight);
            }

            g.setColour (lit ? Colour (0xff3b2416) : ink.withAlpha (0.8f));
            // options turns the row into a style index. With Cathedral selected, row 0 reads
            // CANYON and row 1 INFERNO.
            drawSpacedText (g, styleWords[options[row]], lato (6.6f, "Bold"), 0.28f, { area.getCentreX(), area.getCentreY() + 2.3f });
        }

        g.setColour (Colour (0x26503a28));
        // Starts 0.3 above the split so that the 0.6 thick divider is centred on it, and stops 10
        // points short of the list at both sides.
        g.fillRect (Rectangle<float> (list.getX() + 10.0f, split - 0.3f, list.getWidth() - 20.0f, 0.6f));
        return image;
    }

    /** A value bubble: a dark pill in the upper part, a soft shadow below it. */
    Image drawTooltip (int width, int height)
    {
        Image image = blankImage (width, height);
        Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (2.0f));

        // The overlay centres its text 2 px left of and 10 px above the drawn image's centre.
        const float w = static_cast<float> (width) * 0.5f, h = static_cast<float> (height) * 0.5f;
        const float pillHeight = h * 0.46f;
        // The width w - 12 from x 4 puts the pill's centre at w / 2 - 2, and its y is set from h /
        // 2 - 10, which matches the text's offset. For 141 x 113 the pill is 58.5 wide and about
        // 26 high.
        const Rectangle<float> pill { 4.0f, h * 0.5f - 10.0f - pillHeight * 0.5f, w - 12.0f, pillHeight };
        Path shape;
        shape.addRoundedRectangle (pill, pill.getHeight() * 0.5f);

        softShadow (g, shape, Colour (0x50281a10), 7.0f, { 0.0f, 5.0f });
        g.setGradientFill (juce::ColourGradient (Colour (0xff4a3b30), 0.0f, pill.getY(), Colour (0xff2c231c), 0.0f, pill.getBottom(), false));
        g.fillPath (shape);
        g.setColour (Colour (0x30ffffff));
        // A thin light edge along the straight part of the top; it stops where the round ends
        // begin, as a straight line there would leave the pill.
        g.drawLine (pill.getX() + pill.getHeight() * 0.5f, pill.getY() + 0.7f, pill.getRight() - pill.getHeight() * 0.5f, pill.getY() + 0.7f, 0.6f);
        return image;
    }

    juce::String openListName (int selected, int lit)
    {
        // lit is a row, 0 or 1, looked up through visibleOptions() like the rows in
        // drawOpenList(). Selected 1 with lit 0 gives
        // "dropdown_open_if_cathedral_canyon_hovered.png", the name composePreview() asks for.
        return juce::String ("new_dropdown_open/dropdown_open_if_") + styleFileWords[static_cast<size_t> (selected)] + "_"
            + styleFileWords[visibleOptions (selected)[static_cast<size_t> (lit)]] + "_hovered.png";
    }
}
