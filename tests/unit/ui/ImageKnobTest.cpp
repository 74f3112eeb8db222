/*
 * Checks the geometry and opacity of the mix knob's stroke without an editor. A value becomes an
 * angle, the angle becomes a transform of the stroke image, and paint() draws that image partly
 * transparent. The transform is tested by sending known points of the image through it, and the
 * opacity by reading painted pixels.
 */
#include "ui/EditorArtwork.h"
#include "ui/ImageKnob.h"

#include <BinaryData.h>

#include <gtest/gtest.h>

using namespace orvant;

namespace
{
    constexpr float knobCentreX = 46.0f, knobCentreY = 50.0f;   // the editor's layout

    struct Knob : ImageKnob
    {
        Knob()
        {
            // The stroke's centre is local to the knob and isn't the middle of its 100 × 100
            // bounds: x is 46, not 50.
            setBounds (165, 208, 100, 100);
            setCentre (knobCentreX, knobCentreY);
        }
    };

    struct AngleCase
    {
        const char* name;
        double value;
        float degrees;
    };

    void PrintTo (const AngleCase& c, std::ostream* os) { *os << c.name; }

    class KnobAngle : public ::testing::TestWithParam<AngleCase> {};

    TEST_P (KnobAngle, TurnsTheStrokeClockwiseOver264Degrees)
    {
        Knob knob;
        knob.setValue (GetParam().value);
        // The angle is the turn applied to the image, 264° times the value, counted from the
        // minimum and not from straight up.
        EXPECT_NEAR (juce::radiansToDegrees (knob.getAngle()), GetParam().degrees, 1.0e-3f);

        // The stroke image, at half size, turns about its own centre placed on the knob's centre:
        // its top-middle point goes round at half the drawn height.
        const auto line = loadImage ("knob_line_2_new.png", BinaryData::knob_line_2_new_png, BinaryData::knob_line_2_new_pngSize);
        const auto w = static_cast<float> (line.getWidth()), h = static_cast<float> (line.getHeight());
        const auto t = knob.getStrokeTransform();
        const auto angle = knob.getAngle();

        const auto centre = juce::Point<float> (w / 2.0f, h / 2.0f).transformedBy (t);
        EXPECT_NEAR (centre.x, knobCentreX, 1.0e-3f);
        EXPECT_NEAR (centre.y, knobCentreY, 1.0e-3f);

        // The image is drawn at half size, so its top edge lies h / 4 from the centre. Y grows
        // downwards, hence the minus before the cosine: at 132° the cosine is negative and the
        // point ends up below the centre.
        const auto top = juce::Point<float> (w / 2.0f, 0.0f).transformedBy (t);
        EXPECT_NEAR (top.x, knobCentreX + h / 4.0f * std::sin (angle), 1.0e-3f);
        EXPECT_NEAR (top.y, knobCentreY - h / 4.0f * std::cos (angle), 1.0e-3f);
    }

    INSTANTIATE_TEST_SUITE_P (Values, KnobAngle, ::testing::Values (
        AngleCase { "minimum", 0.0, 0.0f },
        AngleCase { "middle", 0.5, 132.0f },
        AngleCase { "maximum", 1.0, 264.0f }),
        [] (const auto& testInfo) { return std::string (testInfo.param.name); });

    TEST (ImageKnob, DrawsTheStrokeAtSeventyPercentAndLeavesFullOpacityBehind)
    {
        Knob knob;
        knob.setValue (0.0);
        // The image starts transparent, so the alpha read below comes only from the drawing. The
        // inner block ends the graphics context before any pixel is read.
        juce::Image image (juce::Image::ARGB, 100, 100, true);
        {
            juce::Graphics g (image);
            knob.paint (g);
            g.setColour (juce::Colours::red);
            g.fillRect (0, 0, 4, 4);   // drawn after the knob, in the same context
        }

        EXPECT_EQ (image.getPixelAt (1, 1).getAlpha(), 255) << "opacity restored to 100 %";

        int strokeAlpha = 0;
        // Starting at x = 5 skips the opaque red square in columns 0 to 3, whose 255 would hide
        // the stroke's maximum of about 0.7 · 255 = 178.
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 5; x < image.getWidth(); ++x)
                strokeAlpha = juce::jmax (strokeAlpha, static_cast<int> (image.getPixelAt (x, y).getAlpha()));

        EXPECT_NEAR (strokeAlpha, 178, 2) << "the stroke's most opaque pixel is 70 % of full";
    }
}
