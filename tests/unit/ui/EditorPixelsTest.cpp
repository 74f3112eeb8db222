// Probes of the drawn window: a few pixels that prove the layout holds together, read from the
// real editor's snapshot as a user would see it after the opening animation.
#include "support/ProcessorParameters.h"
#include "ui/PluginEditor.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace orvant;

namespace
{
    using ProcessorParameters::set;

    constexpr int settleTicks = 90;   // the opening animation and the pulse are over
    constexpr juce::Point<float> knobCentre { 211.0f, 258.0f };

    struct SettledEditor
    {
        explicit SettledEditor (std::function<void (ORVANTAudioProcessor&)> setUp = {})
        {
            if (setUp)
                setUp (processor);

            editor = std::make_unique<ORVANTAudioProcessorEditor> (processor);

            for (int i = 0; i < settleTicks; ++i)
            {
                editor->timerCallback();
                editor->getGlowOverlay()->timerCallback();
            }
        }

        juce::Image snapshot() { return editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f); }

        /** The window drawn with and without one of its parts: the part's own pixels differ. */
        std::pair<juce::Image, juce::Image> withAndWithout (juce::Component& part)
        {
            auto with = snapshot();
            part.setVisible (false);
            auto without = snapshot();
            part.setVisible (true);
            return { with, without };
        }

        ORVANTAudioProcessor processor;
        std::unique_ptr<ORVANTAudioProcessorEditor> editor;
    };

    float difference (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getFloatRed() - b.getFloatRed()) + std::abs (a.getFloatGreen() - b.getFloatGreen())
               + std::abs (a.getFloatBlue() - b.getFloatBlue());
    }

    /** The bounding box of the pixels two drawings differ in by more than a trace. */
    juce::Rectangle<int> differingArea (const juce::Image& a, const juce::Image& b)
    {
        constexpr float trace = 0.06f;
        juce::Rectangle<int> area;

        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (difference (a.getPixelAt (x, y), b.getPixelAt (x, y)) > trace)
                    area = area.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : area.getUnion ({ x, y, 1, 1 });

        return area;
    }

    /** The bounding box of a drawing's (nearly) opaque pixels: the ball's disc, without its shadow. */
    juce::Rectangle<int> opaqueArea (const juce::Image& image)
    {
        constexpr int opaque = 240;
        juce::Rectangle<int> area;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > opaque)
                    area = area.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : area.getUnion ({ x, y, 1, 1 });

        return area;
    }

    /** The recessed slot's extent along a row of the faceplate: the run of pixels, around a point,
        darker than the panel a little to its left. */
    juce::Range<int> darkRunAround (const juce::Image& window, int x, int y)
    {
        constexpr int panelOffset = 10;
        constexpr float darker = 0.06f;
        const float panel = window.getPixelAt (x - panelOffset, y).getBrightness();
        const auto isDark = [&] (int px) { return window.getPixelAt (px, y).getBrightness() < panel - darker; };

        if (! isDark (x))
            return {};

        int left = x, right = x + 1;
        while (isDark (left - 1)) --left;
        while (isDark (right)) ++right;
        return { left, right };
    }

    /** The slot's extent along a column: the run of rows, around a point, darker than the panel. */
    juce::Range<int> darkColumnAround (const juce::Image& window, int x, int y)
    {
        constexpr int panelOffset = 10;
        constexpr float darker = 0.06f;
        const auto isDark = [&] (int py) { return window.getPixelAt (x, py).getBrightness()
                                                   < window.getPixelAt (x - panelOffset, py).getBrightness() - darker; };
        int top = y, bottom = y + 1;
        while (isDark (top - 1)) --top;
        while (isDark (bottom)) ++bottom;
        return { top, bottom };
    }

    /** The stroke's direction from the knob's centre, in degrees clockwise from straight up. */
    float strokeDirection (const juce::Image& with, const juce::Image& without)
    {
        double weight = 0.0, sumX = 0.0, sumY = 0.0;
        constexpr int reach = 45;

        for (int y = static_cast<int> (knobCentre.y) - reach; y <= static_cast<int> (knobCentre.y) + reach; ++y)
        {
            for (int x = static_cast<int> (knobCentre.x) - reach; x <= static_cast<int> (knobCentre.x) + reach; ++x)
            {
                const auto w = static_cast<double> (difference (with.getPixelAt (x, y), without.getPixelAt (x, y)));
                weight += w;
                sumX += w * (x + 0.5 - static_cast<double> (knobCentre.x));
                sumY += w * (y + 0.5 - static_cast<double> (knobCentre.y));
            }
        }

        return weight > 0.0 ? static_cast<float> (juce::radiansToDegrees (std::atan2 (sumX, -sumY))) : 999.0f;
    }

    struct BallCase
    {
        const char* name;
        float value;   // Hue and Expanse both
        enum { bottom, middle, top } along;
    };

    void PrintTo (const BallCase& c, std::ostream* os) { *os << c.name; }

    class BallOnSlot : public ::testing::TestWithParam<BallCase> {};

    TEST_P (BallOnSlot, EachBallIsCentredOnItsSlotAtItsValuesHeight)
    {
        SettledEditor settled ([] (auto& p) { set (p, "hue", GetParam().value); set (p, "expanse", GetParam().value); });
        auto& e = *settled.editor;

        for (auto* slider : { &e.getHueSlider(), &e.getExpanseSlider() })
        {
            const auto disc = opaqueArea (slider->createComponentSnapshot (slider->getLocalBounds(), false, 1.0f))
                                  + slider->getPosition();
            const auto centre = disc.toFloat().getCentre();

            slider->setVisible (false);
            const auto faceplate = settled.snapshot();
            slider->setVisible (true);

            const auto slotAcross = darkRunAround (faceplate, juce::roundToInt (centre.x), juce::roundToInt (centre.y));
            const auto slotAlong = darkColumnAround (faceplate, juce::roundToInt (centre.x), juce::roundToInt (centre.y));
            ASSERT_FALSE (slotAcross.isEmpty()) << slider->getTitle() << ": no slot under the ball's centre";

            const auto middleOf = [] (juce::Range<int> r) { return static_cast<float> (r.getStart() + r.getEnd()) / 2.0f; };
            EXPECT_NEAR (centre.x, middleOf (slotAcross), 1.0f) << slider->getTitle();

            // The ball covers the slot's ends at the range's ends, its middle at the middle.
            const auto& c = GetParam();
            const float expectedY = c.along == BallCase::top ? static_cast<float> (slotAlong.getStart()) + disc.toFloat().getHeight() / 2.0f
                                  : c.along == BallCase::bottom ? static_cast<float> (slotAlong.getEnd()) - disc.toFloat().getHeight() / 2.0f
                                                                : middleOf (slotAlong);
            EXPECT_NEAR (centre.y, expectedY, 3.0f) << slider->getTitle() << " disc " << disc.toString();
        }
    }

    INSTANTIATE_TEST_SUITE_P (Values, BallOnSlot, ::testing::Values (
        BallCase { "lowest", 0.0f, BallCase::bottom }, BallCase { "middle", 0.5f, BallCase::middle },
        BallCase { "highest", 1.0f, BallCase::top }),
        [] (const auto& testInfo) { return std::string (testInfo.param.name); });

    struct StrokeCase
    {
        const char* name;
        float mix;
        float degreesFromUp;   // the range's ends are the faceplate's two orange dots, 132 degrees either side
    };

    void PrintTo (const StrokeCase& c, std::ostream* os) { *os << c.name; }

    class KnobStroke : public ::testing::TestWithParam<StrokeCase> {};

    TEST_P (KnobStroke, PointsAtItsValueOnTheSphere)
    {
        SettledEditor settled ([] (auto& p) { set (p, "mix", GetParam().mix); });
        auto& knob = settled.editor->getMixKnob();
        const auto [with, without] = settled.withAndWithout (knob);

        EXPECT_NEAR (strokeDirection (with, without), GetParam().degreesFromUp, 4.0f);

        // The stroke stays on the sphere (radius about 50 px), never on the faceplate around it.
        const auto area = differingArea (with, without);
        EXPECT_LT (area.getCentre().toFloat().getDistanceFrom (knobCentre), 45.0f) << area.toString();
    }

    INSTANTIATE_TEST_SUITE_P (Values, KnobStroke, ::testing::Values (
        StrokeCase { "dry", 0.0f, -132.0f },
        StrokeCase { "quarter", 0.25f, -66.0f },
        StrokeCase { "half", 0.5f, 0.0f },
        StrokeCase { "wet", 1.0f, 132.0f }),
        [] (const auto& testInfo) { return std::string (testInfo.param.name); });

    TEST (StyleList, OpensDirectlyUnderThePillAndAsWideAsIt)
    {
        SettledEditor settled;
        auto& dropdown = settled.editor->getStyleDropdown();
        const auto [closed, noDropdown] = settled.withAndWithout (dropdown);
        const auto pill = differingArea (closed, noDropdown);

        dropdown.setOpen (true);
        const auto open = settled.snapshot();
        const auto list = differingArea (open, noDropdown);

        ASSERT_FALSE (pill.isEmpty());
        EXPECT_EQ (list.getY(), pill.getY()) << "the pill stays where it was";
        EXPECT_GT (list.getBottom(), pill.getBottom() + pill.getHeight()) << "two rows hang below the pill";
        EXPECT_LE (std::abs (list.getX() - pill.getX()), 2) << list.toString() << " " << pill.toString();
        EXPECT_LE (std::abs (list.getRight() - pill.getRight()), 2) << list.toString() << " " << pill.toString();
    }
}
