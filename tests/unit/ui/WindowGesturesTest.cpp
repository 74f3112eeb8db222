// What a user does with the window's controls beyond the designed drag: fine drags, the wheel, the
// keys and the control's menu. Each edit must reach the host as one gesture.
#include "dsp/primitives/ExactlyEqual.h"
#include "support/EditorWindow.h"
#include "support/MouseEvents.h"
#include "support/ProcessorParameters.h"
#include "ui/ControlGestures.h"
#include "ui/PluginEditor.h"
#include "ui/WindowMenus.h"

#include <gtest/gtest.h>

using namespace orvant;

namespace
{
    using MouseEvents::leftButton;
    using MouseEvents::noButton;
    using ProcessorParameters::raw;
    using ProcessorParameters::set;
    using WindowTesting::HostRecord;
    using WindowTesting::Window;

    // A drag event reports the button and the key together, so both flags are combined here.
    const juce::ModifierKeys shiftLeft { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier };
    const juce::ModifierKeys ctrlLeft { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier };

    /** A drag of the Hue ball by `pixels` upwards, with shift held from `shiftFrom` (as a share of
        the way) on. Returns how far the value moved. */
    float dragHue (Window& w, float pixels, float shiftFrom, HostRecord* record = nullptr)
    {
        auto& slider = w.editor->getHueSlider();
        const auto before = raw (w.processor, "hue");
        const auto start = slider.getBallBounds().getCentre().toFloat();
        // With shiftFrom at 0 the press itself already has shift down. At 0.5 shift comes in after
        // step 10, whose share is exactly 0.5 and not above it. At 2 it never does, since the
        // share ends at 1.
        const auto startMods = shiftFrom <= 0.0f ? shiftLeft : leftButton();
        slider.mouseDown (MouseEvents::at (slider, start, startMods, start));

        // Several small moves instead of one jump: 40 pixels become twenty moves of 2. The last
        // one reaches the full distance, so the release at the same point adds nothing.
        constexpr int steps = 20;
        for (int step = 1; step <= steps; ++step)
        {
            const float share = static_cast<float> (step) / steps;
            const auto at = start.translated (0.0f, -pixels * share);
            slider.mouseDrag (MouseEvents::at (slider, at, share > shiftFrom ? shiftLeft : leftButton(), start));
        }

        const auto end = start.translated (0.0f, -pixels);
        slider.mouseUp (MouseEvents::at (slider, end, noButton(), start));

        // Checked after the release, because the edit is complete only once the gesture has ended.
        if (record != nullptr)
        {
            EXPECT_TRUE (record->isOneEdit()) << record->events;
        }

        return raw (w.processor, "hue") - before;
    }

    TEST (FineDrag, ShiftMovesATenthAsFarWithNoJumpWhenPressedMidDrag)
    {
        // Each drag gets a window of its own, so all three start from the same value and none
        // inherits anything from another.
        Window plain, fine, half;
        HostRecord record (fine.processor, "hue");
        const float plainMove = dragHue (plain, 40.0f, 2.0f);
        const float fineMove = dragHue (fine, 40.0f, 0.0f, &record);
        // Ten of the twenty steps move fully and ten at a tenth, which makes 0.5 + 0.5 x 0.1 =
        // 0.55 of the plain move.
        const float halfMove = dragHue (half, 40.0f, 0.5f);

        // The tolerances below are shares of plainMove, so a drag that moved nothing would satisfy
        // both comparisons; this rules that out.
        ASSERT_GT (plainMove, 0.1f);
        EXPECT_NEAR (fineMove, plainMove * 0.1f, plainMove * 0.02f);
        // Half the way plain, half with shift: no jump where shift came in.
        EXPECT_NEAR (halfMove, plainMove * 0.55f, plainMove * 0.03f);
    }

    TEST (FineDrag, TheKnobFollowsShiftAsTheSlidersDo)
    {
        Window w;
        auto& knob = w.editor->getMixKnob();
        HostRecord record (w.processor, "mix");
        const juce::Point<float> start { 30.0f, 30.0f };
        knob.mouseDown (MouseEvents::at (knob, start, leftButton(), start));
        knob.mouseDrag (MouseEvents::at (knob, start.translated (0.0f, -20.0f), leftButton(), start));
        const auto afterPlain = raw (w.processor, "mix");
        // Same position as the drag before it, now with shift: the distance is zero, so any change
        // in value would come from the switch of modes alone.
        knob.mouseDrag (MouseEvents::at (knob, start.translated (0.0f, -20.0f), shiftLeft, start));
        EXPECT_FLOAT_EQ (raw (w.processor, "mix"), afterPlain) << "pressing shift moved the knob";
        knob.mouseDrag (MouseEvents::at (knob, start.translated (0.0f, -40.0f), shiftLeft, start));
        // The pointer covers another 20 pixels with shift held, so this should be a tenth of what
        // the first 20 gave. The knob starts at 0.5, which makes that first move afterPlain - 0.5.
        const auto fineMove = raw (w.processor, "mix") - afterPlain;
        knob.mouseUp (MouseEvents::at (knob, start.translated (0.0f, -40.0f), noButton(), start));

        EXPECT_GT (afterPlain - 0.5f, 0.0f);
        EXPECT_NEAR (fineMove, (afterPlain - 0.5f) * 0.1f, 0.002f);
        EXPECT_TRUE (record.isOneEdit()) << record.events;
    }

    struct ControlCase
    {
        const char* name;
        const char* id;
    };

    void PrintTo (const ControlCase& c, std::ostream* os) { *os << c.name; }

    juce::Slider& control (Window& w, const juce::String& id)
    {
        // Any id other than hue and expanse ends up at the Mix knob.
        if (id == "hue") return w.editor->getHueSlider();
        if (id == "expanse") return w.editor->getExpanseSlider();
        return w.editor->getMixKnob();
    }

    float normalised (Window& w, const char* id)
    {
        // getValue gives the position from 0 to 1 whatever the parameter's own range is, so the
        // same expected steps serve all three controls. The id must be one the processor's state
        // knows.
        auto* parameter = w.processor.getAPVTS().getParameter (id);
        return parameter->getValue();
    }

    float defaultOf (Window& w, const char* id) { return w.processor.getAPVTS().getParameter (id)->getDefaultValue(); }

    class EachControl : public ::testing::TestWithParam<ControlCase> {};

    TEST_P (EachControl, CtrlClickReturnsTheDefaultAsOneEdit)
    {
        Window w;
        auto& c = control (w, GetParam().id);
        // Moves the value away from the default before recording starts, so that the return is
        // visible and this change is not part of the record.
        set (w.processor, GetParam().id, 0.9f);
        HostRecord record (w.processor, GetParam().id);

        const auto at = c.getLocalBounds().getCentre().toFloat();
        c.mouseDown (MouseEvents::at (c, at, ctrlLeft, at));
        c.mouseUp (MouseEvents::at (c, at, noButton(), at));

        EXPECT_NEAR (normalised (w, GetParam().id), defaultOf (w, GetParam().id), 1.0e-6f);
        EXPECT_TRUE (record.isOneEdit()) << record.events;
    }

    // The second press of a double-click returns the default; moving on with the button held must
    // not move the value outside any edit the host was told of.
    TEST_P (EachControl, ADragAfterADoubleClickOrCtrlClickMovesNothing)
    {
        // Both ways of resetting go through the same drag, each with a fresh window and record.
        for (const auto mods : { leftButton(), ctrlLeft })
        {
            Window w;
            auto& c = control (w, GetParam().id);
            set (w.processor, GetParam().id, 0.9f);
            HostRecord record (w.processor, GetParam().id);
            const auto at = c.getLocalBounds().getCentre().toFloat();
            const auto now = juce::Time::getCurrentTime();
            // Built by hand because the event must carry a click count: 2 for the second press of
            // a double-click, 1 for a ctrl-click.
            const auto secondPress = juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods,
                                                       juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                                       &c, &c, now, at, now, mods.isCtrlDown() ? 1 : 2, false);
            c.mouseDown (secondPress);

            // A ctrl-click has to reset on the press alone, while a double-click also arrives
            // through its own callback.
            if (! mods.isCtrlDown())
                c.mouseDoubleClick (secondPress);

            // The drag carries the plain left button in both rounds, so ctrl being let go while
            // the mouse button is still held is covered too.
            c.mouseDrag (MouseEvents::at (c, at.translated (0.0f, -30.0f), leftButton(), at));
            c.mouseUp (MouseEvents::at (c, at.translated (0.0f, -30.0f), noButton(), at));

            EXPECT_NEAR (normalised (w, GetParam().id), defaultOf (w, GetParam().id), 1.0e-6f);
            // The reset is the one edit; a drag that wrote a value or opened a second gesture
            // would show up here.
            EXPECT_TRUE (record.isOneEdit()) << record.events;
        }
    }

    TEST_P (EachControl, AWheelNotchStepsOnePercentAndAFineOneATenthOfThat)
    {
        Window w;
        auto& c = control (w, GetParam().id);
        const auto at = c.getLocalBounds().getCentre().toFloat();
        juce::MouseWheelDetails notch { 0.0f, 50.0f / 256.0f, false, false, false };

        // The parameters move on a grid of 1 %: nine fine notches add up to less than a step
        // and reach the host as nothing, the tenth makes the step.
        const juce::ModifierKeys shift (juce::ModifierKeys::shiftModifier);
        // The rows run in order on one window and carry over. Nine fine notches leave 0.009
        // pending and the next brings it to 0.01, a whole step; the four downward ones after that
        // reach just -0.004, so nothing is sent. Each "[v]" is one complete edit, so three plain
        // notches make three.
        const struct { juce::ModifierKeys mods; int notches; float expected; const char* events; } steps[] {
            { noButton(), 1, 0.01f, "[v]" }, { noButton(), -3, -0.03f, "[v][v][v]" },
            { shift, 9, 0.0f, "" }, { shift, 1, 0.01f, "[v]" }, { shift, -4, 0.0f, "" },
        };

        for (const auto& step : steps)
        {
            // A new record for each row, so that its events hold that row's notches alone.
            HostRecord record (w.processor, GetParam().id);
            const auto before = normalised (w, GetParam().id);

            for (int i = 0; i < std::abs (step.notches); ++i)
            {
                // The loop counts with the absolute number of notches, and the direction comes
                // from the sign copied here.
                notch.deltaY = std::copysign (50.0f / 256.0f, static_cast<float> (step.notches));
                c.mouseWheelMove (MouseEvents::at (c, at, step.mods, at), notch);
            }

            EXPECT_NEAR (normalised (w, GetParam().id) - before, step.expected, 2.0e-4f) << step.notches;
            EXPECT_EQ (record.events, juce::String (step.events)) << step.notches << ": each step is one edit";
        }
    }

    // A slow host may not have run the opening rise to its end when the user reaches for a control:
    // the step starts from the parameter's value, not from where the rise shows the control.
    TEST_P (EachControl, AStepDuringTheOpeningRiseStartsFromTheParametersValue)
    {
        const juce::MouseWheelDetails notch { 0.0f, 50.0f / 256.0f, false, false, false };
        // The wheel and the keys are separate ways into a step, and both have to begin from the
        // parameter.
        const std::function<void (juce::Slider&)> gestures[] {
            [&] (juce::Slider& c) { const auto at = c.getLocalBounds().getCentre().toFloat();
                                    c.mouseWheelMove (MouseEvents::at (c, at, noButton(), at), notch); },
            [] (juce::Slider& c) { c.keyPressed (juce::KeyPress (juce::KeyPress::upKey)); },
        };

        for (const auto& gesture : gestures)
        {
            // A new window for each gesture, left at the start of the rise, since the first
            // gesture would already have ended the animation for its control.
            Window w (Window::Rise::justOpened);
            auto& c = control (w, GetParam().id);
            const auto before = normalised (w, GetParam().id);
            // The slider's value is converted to a share from 0 to 1 so that it can be compared
            // with the parameter. They must differ clearly here: with the parameter at 0.5 and the
            // control showing 0.35, a correct step ends at 0.51 and a wrong one at 0.36, but if
            // both showed 0.5 the test could not tell.
            ASSERT_GT (std::abs (c.valueToProportionOfLength (c.getValue()) - before), 0.1) << "the rise has not begun";

            gesture (c);

            EXPECT_NEAR (normalised (w, GetParam().id), before + 0.01f, 2.0e-4f);
            EXPECT_NEAR (c.valueToProportionOfLength (c.getValue()), before + 0.01f, 2.0e-4f) << "the control shows it";
        }
    }

    TEST_P (EachControl, KeysStepGoToTheEndsAndReturnTheDefault)
    {
        Window w;
        auto& c = control (w, GetParam().id);
        const auto shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);

        // Each row starts from where the one before it ended: 0.50 goes up to 0.51, nine fine
        // steps down change nothing yet, and the tenth brings it back to 0.50. The right key is
        // pressed after Home, so it counts up from 0.
        const struct { juce::KeyPress key; int times; float expected; } presses[] {
            { juce::KeyPress (juce::KeyPress::upKey), 1, 0.51f },
            { juce::KeyPress (juce::KeyPress::downKey, shift, 0), 9, 0.51f },
            { juce::KeyPress (juce::KeyPress::downKey, shift, 0), 1, 0.50f },
            { juce::KeyPress (juce::KeyPress::endKey), 1, 1.0f },
            { juce::KeyPress (juce::KeyPress::homeKey), 1, 0.0f },
            { juce::KeyPress (juce::KeyPress::rightKey), 1, 0.01f },
            { juce::KeyPress (juce::KeyPress::deleteKey), 1, defaultOf (w, GetParam().id) },
        };

        // set takes a value in the parameter's own range, so the halfway point is converted first.
        set (w.processor, GetParam().id, w.processor.getAPVTS().getParameter (GetParam().id)->convertFrom0to1 (0.5f));

        for (const auto& press : presses)
        {
            HostRecord record (w.processor, GetParam().id);
            const auto before = normalised (w, GetParam().id);

            // The key must be reported as used even when the value does not move, as with the nine
            // fine steps, or it would pass on to the host.
            for (int i = 0; i < press.times; ++i)
                EXPECT_TRUE (c.keyPressed (press.key)) << press.key.getTextDescription();

            EXPECT_NEAR (normalised (w, GetParam().id), press.expected, 2.0e-4f) << press.key.getTextDescription();
            // An edit is expected exactly when the value changed, so the host hears of no gesture
            // that altered nothing. The comparison is exact because even the smallest change has
            // to be announced.
            EXPECT_EQ (record.events, juce::String (orvant::exactlyEqual (before, normalised (w, GetParam().id)) ? "" : "[v]"))
                << press.key.getTextDescription();
        }

        EXPECT_FALSE (c.keyPressed (juce::KeyPress ('a'))) << "other keys go on to the host";
    }

    TEST_P (EachControl, TheMenuTypesAValueOrResetsAndNamesTheItemsInOrder)
    {
        Window w;
        auto& c = control (w, GetParam().id);
        // The menu is built but not shown, so its items can be listed and run without a window or
        // a click.
        auto menu = w.editor->createControlMenu (c, GetParam().id);

        juce::StringArray items;
        for (juce::PopupMenu::MenuItemIterator item (menu); item.next();)
            items.add (item.getItem().text);

        EXPECT_EQ (items.joinIntoString ("|"), WindowMenus::typeValueText + "|" + WindowMenus::resetText)
            << "no host here: no host items";

        set (w.processor, GetParam().id, w.processor.getAPVTS().getParameter (GetParam().id)->convertFrom0to1 (0.9f));
        HostRecord record (w.processor, GetParam().id);
        // The iterator stands before the first item, so two calls to next reach the second one,
        // the reset item whose place was checked above.
        juce::PopupMenu::MenuItemIterator reset (menu);
        reset.next();
        reset.next();
        // Runs what choosing the item would run, and this too has to reach the host as a single
        // edit.
        reset.getItem().action();
        EXPECT_NEAR (normalised (w, GetParam().id), defaultOf (w, GetParam().id), 1.0e-6f);
        EXPECT_TRUE (record.isOneEdit()) << record.events;
    }

    // The first text becomes part of the test's name and the second is the parameter id that the
    // tests look up.
    INSTANTIATE_TEST_SUITE_P (Controls, EachControl, ::testing::Values (ControlCase { "Hue", "hue" },
                                                                          ControlCase { "Expanse", "expanse" },
                                                                          ControlCase { "Mix", "mix" }),
                              [] (const auto& testInfo) { return std::string (testInfo.param.name); });
}
