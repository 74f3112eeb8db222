#include "support/MouseEvents.h"
#include "ui/ImageSlider.h"
#include "ui/SliderTooltipHost.h"
#include "ui/SliderTooltipOverlay.h"

#include <gtest/gtest.h>

using namespace orvant;

namespace
{
    using MouseEvents::leftButton;
    using MouseEvents::noButton;
    using MouseEvents::rightButton;

    /** A window like the editor: one slider at the Hue position and the bubble overlay over all. */
    struct Window : juce::Component, SliderTooltipHost
    {
        Window()
        {
            setSize (413, 434);
            slider.setBounds (115, 169, 60, 179);
            // The ball travels 95 px along x 25.5, from y 48 at value 1 to y 143 at value 0. In
            // window coordinates that is x 115 + 25.5 = 140.5 and y 217 to 312, the numbers the
            // anchor checks use.
            slider.setTrack (25.5f, 48.0f, 143.0f);
            slider.setTooltipMode (ImageSlider::Hue);
            addAndMakeVisible (slider);
            overlay.setBounds (getLocalBounds());
            // Added after the slider and over the whole window, so that the bubble is drawn on
            // top.
            addAndMakeVisible (overlay);
        }

        void showSliderTooltip (const juce::Image& bubble, const juce::Font& font, const juce::String& text,
                                juce::Point<float> startAnchor, juce::Point<float> anchor, float minY, float maxY) override
        {
            overlay.showTooltip (bubble, font, text, startAnchor, anchor, minY, maxY);
        }

        void updateSliderTooltipPosition (juce::Point<float> anchor) override { overlay.updatePosition (anchor); }
        void updateSliderTooltipText (const juce::String& text) override { overlay.updateText (text); }
        void hideSliderTooltip() override { overlay.hideTooltip(); }

        /** Local y of the pointer that puts the ball's centre at ballY. */
        static float pointerFor (float ballY) { return ballY - 12.0f; }

        void press (float localY, juce::ModifierKeys mods = leftButton())
        {
            // A JUCE mouse event also carries the place where the button went down, so drag() and
            // release() need this point. Call press() before them, or they report a gesture begun
            // at (0, 0).
            downAt = { 25.0f, localY };
            slider.mouseDown (MouseEvents::at (slider, downAt, mods, downAt));
        }

        void drag (float localY) { slider.mouseDrag (MouseEvents::at (slider, { 25.0f, localY }, leftButton(), downAt)); }
        void release (float localY) { slider.mouseUp (MouseEvents::at (slider, { 25.0f, localY }, noButton(), downAt)); }

        ImageSlider slider;
        SliderTooltipOverlay overlay;
        juce::Point<float> downAt;
    };

    TEST (ImageSlider, ABallAtTheTrackEndsStandsForTheRangeEnds)
    {
        Window window;
        window.slider.setValue (0.0);
        EXPECT_FLOAT_EQ (window.slider.ballY(), 143.0f);
        window.slider.setValue (1.0);
        EXPECT_FLOAT_EQ (window.slider.ballY(), 48.0f);
    }

    TEST (ImageSlider, APressNearTheBallGrabsItAndTheDragMovesItPixelForPixel)
    {
        Window window;
        window.slider.setValue (0.5);   // ball at 95.5
        const float ball = window.slider.ballY();

        // A press 19 px off the ball's centre is still a grab, so the distance to the pointer is
        // kept through the drag. Moving 19 px up takes the ball from 95.5 to 76.5 and the value
        // from 0.5 to 0.7, as 19 / 95 is 0.2.
        window.press (Window::pointerFor (ball + 19.0f));
        EXPECT_DOUBLE_EQ (window.slider.getValue(), 0.5) << "within 20 px the value holds";

        window.drag (Window::pointerFor (ball + 19.0f) - 19.0f);   // 19 px up
        EXPECT_NEAR (window.slider.ballY(), ball - 19.0f, 0.1f);
        EXPECT_NEAR (window.slider.getValue(), 0.5 + 19.0 / 95.0, 0.001);
    }

    TEST (ImageSlider, APressAwayFromTheBallJumpsThereAndTheDragGoesOnFromThere)
    {
        Window window;
        window.slider.setValue (0.5);

        // Y 60 is 35.5 px from the ball at 95.5, beyond the 20 px of a grab, so the ball jumps to
        // the pointer. The value becomes (143 - 60) / 95, about 0.874.
        window.press (Window::pointerFor (60.0f));   // ball y 60: 83/95 of the way up
        EXPECT_NEAR (window.slider.getValue(), 1.0 - 12.0 / 95.0, 0.001);

        // After the jump the pointer holds the ball's new place, so 10 px down moves it from 60 to
        // 70.
        window.drag (Window::pointerFor (60.0f) + 10.0f);
        EXPECT_NEAR (window.slider.ballY(), 70.0f, 0.1f);
    }

    // Hosts learn that the user holds a control from its gesture (recording touch automation, grouping
    // undo steps); the framework's own drag handling, which the ball replaces, would have sent it.
    TEST (ImageSlider, ADragIsOneGestureFromPressToRelease)
    {
        Window window;
        window.slider.setValue (0.5);
        juce::StringArray events;
        window.slider.onDragStart = [&] { events.add ("start at " + juce::String (window.slider.getValue(), 2)); };
        window.slider.onDragEnd = [&] { events.add ("end"); };
        window.slider.onValueChange = [&] { events.add ("value"); };

        // The press is far enough away to make the ball jump. The start must be reported before
        // that jump changes the value, so it still reads 0.50. The two value events come from the
        // jump and the drag; the release, at the same place as the drag, adds none.
        window.press (Window::pointerFor (60.0f));
        window.drag (Window::pointerFor (70.0f));
        window.release (Window::pointerFor (70.0f));

        EXPECT_EQ (events, juce::StringArray ({ "start at 0.50", "value", "value", "end" }));
    }

    struct ClampCase
    {
        const char* name;
        float dragBy;
        double expected;
    };

    // GoogleTest calls this to print a case by name in its messages.
    void PrintTo (const ClampCase& c, std::ostream* os) { *os << c.name; }

    class DragClamp : public ::testing::TestWithParam<ClampCase> {};

    TEST_P (DragClamp, HoldsTheValueAtTheEndOfTheTrack)
    {
        Window window;
        window.slider.setValue (0.5);
        const float ball = window.slider.ballY();
        window.press (Window::pointerFor (ball));
        window.drag (Window::pointerFor (ball) + GetParam().dragBy);
        EXPECT_DOUBLE_EQ (window.slider.getValue(), GetParam().expected);
        // The bubble stops with the ball instead of following the pointer: 500 px too far still
        // anchors it at 217 or 312 in the window.
        EXPECT_EQ (window.overlay.getAnchor().y, GetParam().expected > 0.5 ? 169.0f + 48.0f : 169.0f + 143.0f);
    }

    INSTANTIATE_TEST_SUITE_P (Ends, DragClamp, ::testing::Values (
        ClampCase { "pastTheTop", -500.0f, 1.0 },
        ClampCase { "pastTheBottom", 500.0f, 0.0 }),
        [] (const auto& testInfo) { return std::string (testInfo.param.name); });

    TEST (ImageSlider, TheRightButtonChangesNothingAndShowsNoBubble)
    {
        Window window;
        window.slider.setValue (0.5);
        // With the left button this press would have made the ball jump, so an unchanged value
        // shows that the button was ignored.
        window.press (Window::pointerFor (60.0f), rightButton());
        EXPECT_DOUBLE_EQ (window.slider.getValue(), 0.5);
        EXPECT_FALSE (window.slider.isBeingDragged());
        EXPECT_FALSE (window.overlay.isTooltipShowing());
    }

    TEST (ImageSlider, TheBubbleFollowsTheDragAndGoesOnRelease)
    {
        Window window;
        window.slider.setValue (0.3);
        const float ball = window.slider.ballY();
        // At 0.3 the ball is at 143 - 0.3 · 95 = 114.5, which puts the anchor at 283.5 in the
        // window. A press right on it leaves the value alone but already shows the bubble.
        window.press (Window::pointerFor (ball));
        ASSERT_TRUE (window.overlay.isTooltipShowing());
        EXPECT_EQ (window.overlay.getText(), "darker");
        EXPECT_EQ (window.overlay.getAnchor(), juce::Point<float> (140.5f, 169.0f + ball));

        // 40 px up add 40 / 95 to the value, about 0.72 in all, which passes the neutral band and
        // changes the text.
        window.drag (Window::pointerFor (ball) - 40.0f);
        EXPECT_EQ (window.overlay.getText(), "brighter");
        EXPECT_NEAR (window.overlay.getAnchor().y, 169.0f + ball - 40.0f, 0.1f);

        // Leaving the slider with the button held keeps the drag; letting go ends it, wherever.
        window.slider.mouseExit (MouseEvents::at (window.slider, { 200.0f, 0.0f }, leftButton(), window.downAt));
        EXPECT_TRUE (window.overlay.isTooltipShowing());
        window.release (-300.0f);
        EXPECT_FALSE (window.overlay.isTooltipShowing());
        EXPECT_FALSE (window.slider.isBeingDragged());
    }

    TEST (ImageSlider, LeavingWithNoButtonHeldEndsTheDrag)
    {
        Window window;
        window.press (Window::pointerFor (window.slider.ballY()));
        // An exit with no button down stands for a release that the slider didn't receive, so the
        // bubble must go without a mouseUp.
        window.slider.mouseExit (MouseEvents::at (window.slider, { 200.0f, 0.0f }, noButton(), window.downAt));
        EXPECT_FALSE (window.overlay.isTooltipShowing());
    }

    TEST (ImageSlider, OutsideAWindowItWorksWithoutABubble)
    {
        ImageSlider slider;
        slider.setBounds (0, 0, 60, 179);
        slider.setTrack (25.5f, 48.0f, 143.0f);
        // The slider has no parent here and so no tooltip host, but press and release must still
        // work. Pointer y 48 means ball y 60, the same jump as in the window.
        slider.mouseDown (MouseEvents::at (slider, { 25.0f, 48.0f }, leftButton(), { 25.0f, 48.0f }));
        EXPECT_NEAR (slider.getValue(), 1.0 - 12.0 / 95.0, 0.001);
        slider.mouseUp (MouseEvents::at (slider, { 25.0f, 48.0f }, noButton(), { 25.0f, 48.0f }));
    }

    struct TextCase
    {
        const char* name;
        int mode;
        float value;
        const char* text;
    };

    void PrintTo (const TextCase& c, std::ostream* os) { *os << c.name; }

    class BubbleText : public ::testing::TestWithParam<TextCase> {};

    // The text function is static and depends on mode and value alone, so neither a slider nor a
    // window is needed.
    TEST_P (BubbleText, FollowsTheModesThresholds)
    {
        EXPECT_EQ (ImageSlider::tooltipTextFor (GetParam().mode, GetParam().value), GetParam().text);
    }

    // Hue is neutral from 0.45 to 0.55 with both edges included. Expanse runs from 5 to 30
    // seconds, so 0.24 gives 5 + 0.24 · 25 = 11. A number that isn't a known mode gives an empty
    // text.
    INSTANTIATE_TEST_SUITE_P (Modes, BubbleText, ::testing::Values (
        TextCase { "hueJustDark", ImageSlider::Hue, 0.44f, "darker" },
        TextCase { "hueLowEdgeNeutral", ImageSlider::Hue, 0.45f, "neutral" },
        TextCase { "hueHighEdgeNeutral", ImageSlider::Hue, 0.55f, "neutral" },
        TextCase { "hueJustBright", ImageSlider::Hue, 0.56f, "brighter" },
        TextCase { "expanseShortest", ImageSlider::Expanse, 0.0f, "5s" },
        TextCase { "expanseDefault", ImageSlider::Expanse, 0.24f, "11s" },
        TextCase { "expanseLongest", ImageSlider::Expanse, 1.0f, "30s" },
        TextCase { "immerseNone", ImageSlider::Immerse, 0.0f, "0%" },
        TextCase { "immerseFull", ImageSlider::Immerse, 1.0f, "100%" },
        TextCase { "genericIsEmpty", 7, 0.5f, "" }),
        [] (const auto& testInfo) { return std::string (testInfo.param.name); });

    struct HitCase
    {
        const char* name;
        int x, y;
        bool hit;
    };

    void PrintTo (const HitCase& c, std::ostream* os) { *os << c.name; }

    class SliderHitArea : public ::testing::TestWithParam<HitCase> {};

    // Inclusive bounds around the path x 25.5, pointer y + 12 within 8..153.
    TEST_P (SliderHitArea, TakesOnlyPointsAroundTheBallsPath)
    {
        Window window;
        EXPECT_EQ (window.slider.hitTest (GetParam().x, GetParam().y), GetParam().hit);
    }

    // Each pair holds the last point accepted and the first one refused. Vertically the 12 px
    // between pointer and ball count: -4 + 12 = 8 and 141 + 12 = 153 are the limits. Across, x 1
    // to 30 is taken.
    INSTANTIATE_TEST_SUITE_P (Edges, SliderHitArea, ::testing::Values (
        HitCase { "topEdge", 20, -4, true },
        HitCase { "aboveTop", 20, -5, false },
        HitCase { "bottomEdge", 20, 141, true },
        HitCase { "belowBottom", 20, 142, false },
        HitCase { "leftEdge", 1, 80, true },
        HitCase { "leftOfIt", 0, 80, false },
        HitCase { "rightEdge", 30, 80, true },
        HitCase { "rightOfIt", 31, 80, false }),
        [] (const auto& testInfo) { return std::string (testInfo.param.name); });

    juce::Font bubbleFont() { return orvant::JuceCompat::makeFont (12.0f, juce::Font::plain); }

    TEST (SliderTooltipOverlay, TheBubbleStaysInsideTheWindow)
    {
        Window window;
        const auto bubble = juce::Image (juce::Image::ARGB, 120, 80, true);
        // The y limits are wide enough to have no effect, so only the window's edges can move the
        // bubble. The 120 × 80 image is drawn at half size, 60 × 40.
        window.overlay.showTooltip (bubble, bubbleFont(), "x", { 400.0f, 0.0f }, { 400.0f, 10.0f }, -1000.0f, 1000.0f);

        const auto drawn = window.overlay.getDrawnBounds();
        EXPECT_EQ (drawn, juce::Rectangle<int> (413 - 60, 0, 60, 40));

        window.overlay.showTooltip (bubble, bubbleFont(), "x", { 140.5f, 0.0f }, { 140.5f, 217.0f }, 217.0f, 312.0f);
        // Away from the edges the bubble's top lies 36 px above its anchor: 217 - 36 = 181. The
        // same offset would have put the first bubble at 10 - 36 = -26, so it was held at 0.
        EXPECT_EQ (window.overlay.getDrawnBounds(), juce::Rectangle<int> (138, 181, 60, 40));
        EXPECT_EQ (window.overlay.getTextBounds(), juce::Rectangle<float> (140.5f, 173.0f, 52.0f, 36.0f));

        window.overlay.updatePosition ({ 140.5f, 500.0f });
        EXPECT_EQ (window.overlay.getAnchor().y, 312.0f) << "held at the track's end";
    }

    TEST (SliderTooltipOverlay, HidingDropsTheClampsAndHidingAgainChangesNothing)
    {
        SliderTooltipOverlay overlay;
        overlay.setSize (100, 100);
        // The last two arguments limit the anchor's y to 0 to 50 while the bubble shows.
        overlay.showTooltip (juce::Image (juce::Image::ARGB, 20, 20, true), bubbleFont(), "x", {}, {}, 0.0f, 50.0f);
        ASSERT_TRUE (overlay.isTooltipShowing());

        overlay.hideTooltip();
        EXPECT_FALSE (overlay.isTooltipShowing());
        // With the old limit still in place, 80 would be cut to 50. Limits left behind by one
        // slider would misplace the next anchor.
        overlay.updatePosition ({ 0.0f, 80.0f });
        EXPECT_EQ (overlay.getAnchor().y, 80.0f) << "the clamps are gone once hidden";
        overlay.hideTooltip();   // nothing to hide
        EXPECT_FALSE (overlay.isTooltipShowing());
    }
}
