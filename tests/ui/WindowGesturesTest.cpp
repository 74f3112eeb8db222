// What a user does with the window beyond the designed drag: fine drags, the wheel, the keys, a
// typed value, the menus and the zoom. Each edit must reach the host as one gesture.
#include "helpers/MouseEvents.h"
#include "helpers/ProcessorParameters.h"
#include "Presets.h"
#include "ui/ControlGestures.h"
#include "ui/PluginEditor.h"
#include "ui/ValueText.h"
#include "ui/WindowMenus.h"
#include "ui/ZoomPreference.h"

#include <gtest/gtest.h>

using namespace orvant;

namespace
{
    using MouseEvents::leftButton;
    using MouseEvents::noButton;
    using ProcessorParameters::raw;
    using ProcessorParameters::set;

    /** What a host hears of one parameter: gesture starts and ends, and values. */
    class HostRecord : private juce::AudioProcessorParameter::Listener
    {
    public:
        // The id must name an existing parameter, because the pointer from `getParameter` is
        // dereferenced at once. The record keeps a reference into the processor, so the processor
        // has to outlive it.
        HostRecord (ORVANTAudioProcessor& processor, const char* id) : parameter (*processor.getAPVTS().getParameter (id))
        {
            parameter.addListener (this);
        }

        // Takes the listener off again, so the parameter never calls a dead record. In the tests
        // the record is declared after its `Window` and so destroyed first, while the parameter
        // still exists.
        ~HostRecord() override { parameter.removeListener (this); }

        juce::String events;   // "[" a gesture began, "v" a value, "]" it ended
        int values() const { return events.length() - events.removeCharacters ("v").length(); }

        /** One gesture holding every value: "[v...v]" and nothing else. */
        bool isOneEdit() const
        {
            // The length check rules out "[]", a gesture without a value, whose empty middle would
            // pass `containsOnly`. Two edits, "[v][v]", fail because the middle "v][v" holds
            // brackets, and a value sent after the end, "[v]v", fails on its last character.
            return events.length() >= 3 && events.startsWithChar ('[') && events.endsWithChar (']')
                   && events.substring (1, events.length() - 1).containsOnly ("v");
        }

    private:
        // Only the fact of a change is noted, not the value, so tests read the value from the
        // processor separately. Letters are appended in the order of the calls, which is what
        // makes the string a record of sequence.
        void parameterValueChanged (int, float) override { events << "v"; }
        void parameterGestureChanged (int, bool starting) override { events << (starting ? "[" : "]"); }

        juce::AudioProcessorParameter& parameter;
    };

    // A processor with its editor, as each test needs them. Every `Window` has its own processor,
    // so several can stand side by side in one test without sharing values.
    struct Window
    {
        // `over` runs the editor's timer callbacks before the test begins; `justOpened` runs none,
        // leaving the controls where the constructor put them.
        enum class Rise { over, justOpened };

        explicit Window (Rise rise = Rise::over)
        {
            // The values are set before the editor is built, so it opens on them. The middle of
            // the range leaves room for steps both ways, and the tests count on it: one step up
            // from here is 0.51.
            set (processor, "hue", 0.5f);
            set (processor, "expanse", 0.5f);
            set (processor, "mix", 0.5f);
            editor = std::make_unique<ORVANTAudioProcessorEditor> (processor);

            // The callbacks are called by hand, so no message loop or real waiting is needed for
            // the controls to settle on their parameters.
            if (rise == Rise::over)
                for (int i = 0; i < 60; ++i)
                    editor->timerCallback();
        }

        ORVANTAudioProcessor processor;
        // Declared after the processor and therefore destroyed before it, as the editor works on
        // that processor.
        std::unique_ptr<ORVANTAudioProcessorEditor> editor;
    };

    // JUCE keeps buttons and keys in the same set of modifier flags, so a drag with a key held
    // must carry the left button's flag as well.
    const juce::ModifierKeys shiftLeft { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier };
    const juce::ModifierKeys ctrlLeft { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier };

    /** A drag of the Hue ball by `pixels` upwards, with shift held from `shiftFrom` (as a share of
        the way) on. Returns how far the value moved. */
    float dragHue (Window& w, float pixels, float shiftFrom, HostRecord* record = nullptr)
    {
        auto& slider = w.editor->getHueSlider();
        // Read before the press, so that a jump caused by the press itself would also count in the
        // returned distance.
        const auto before = raw (w.processor, "hue");
        const auto start = slider.getBallBounds().getCentre().toFloat();
        // With `shiftFrom` at 0 shift is already down at the press. With 2.0, beyond any share of
        // the way, it is never pressed.
        const auto startMods = shiftFrom <= 0.0f ? shiftLeft : leftButton();
        slider.mouseDown (MouseEvents::at (slider, start, startMods, start));

        constexpr int steps = 20;
        for (int step = 1; step <= steps; ++step)
        {
            const float share = static_cast<float> (step) / steps;
            const auto at = start.translated (0.0f, -pixels * share);
            // The comparison is strict: for 0.5, steps 1 to 10 are plain (step 10 is exactly 0.5)
            // and steps 11 to 20 have shift, so the way is split in equal halves. The last
            // argument stays the point of the press throughout.
            slider.mouseDrag (MouseEvents::at (slider, at, share > shiftFrom ? shiftLeft : leftButton(), start));
        }

        const auto end = start.translated (0.0f, -pixels);
        // The release comes at the point of the last drag step, so it adds no way of its own.
        slider.mouseUp (MouseEvents::at (slider, end, noButton(), start));

        if (record != nullptr)
        {
            // Checked only after the release, since the closing "]" is due by then. All twenty
            // drag steps must lie within the one gesture.
            EXPECT_TRUE (record->isOneEdit()) << record->events;
        }

        return raw (w.processor, "hue") - before;
    }

    TEST (FineDrag, ShiftMovesATenthAsFarWithNoJumpWhenPressedMidDrag)
    {
        // Three windows that all start at a hue of 0.5, so the three distances can be compared
        // directly.
        Window plain, fine, half;
        HostRecord record (fine.processor, "hue");
        const float plainMove = dragHue (plain, 40.0f, 2.0f);
        const float fineMove = dragHue (fine, 40.0f, 0.0f, &record);
        const float halfMove = dragHue (half, 40.0f, 0.5f);

        // The limits below scale with `plainMove`. Were it zero, three controls that do not move
        // at all would pass, so the test stops here unless the plain drag moved the value clearly.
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
        // The same point as the drag before, now with shift: only the modifier changes. A knob
        // that reckoned the whole way from the press at the fine rate would fall back here.
        knob.mouseDrag (MouseEvents::at (knob, start.translated (0.0f, -20.0f), shiftLeft, start));
        EXPECT_FLOAT_EQ (raw (w.processor, "mix"), afterPlain) << "pressing shift moved the knob";
        // A further 20 pixels, as long as the plain stretch, so the two moves should stand at one
        // to ten.
        knob.mouseDrag (MouseEvents::at (knob, start.translated (0.0f, -40.0f), shiftLeft, start));
        const auto fineMove = raw (w.processor, "mix") - afterPlain;
        knob.mouseUp (MouseEvents::at (knob, start.translated (0.0f, -40.0f), noButton(), start));

        EXPECT_GT (afterPlain - 0.5f, 0.0f);
        // 0.5 is the value `Window` set for mix, so `afterPlain - 0.5f` is the plain stretch
        // alone. If that was 0.1, the fine stretch should be 0.01.
        EXPECT_NEAR (fineMove, (afterPlain - 0.5f) * 0.1f, 0.002f);
        EXPECT_TRUE (record.isOneEdit()) << record.events;
    }

    // One row for the tests that run on each control: `name` becomes part of the test's name, `id`
    // picks both the parameter and its control.
    struct ControlCase
    {
        const char* name;
        const char* id;
    };

    // GoogleTest finds this overload by the argument's type and prints the name in its messages in
    // place of the raw bytes of the struct.
    void PrintTo (const ControlCase& c, std::ostream* os) { *os << c.name; }

    // Any id other than "hue" and "expanse" falls through to the mix knob, so a further row in the
    // test values needs its own branch here.
    juce::Slider& control (Window& w, const juce::String& id)
    {
        if (id == "hue") return w.editor->getHueSlider();
        if (id == "expanse") return w.editor->getExpanseSlider();
        return w.editor->getMixKnob();
    }

    // The value as the host sees it, from 0 to 1. It lets one expected number serve every control,
    // whatever range its parameter uses.
    float normalised (Window& w, const char* id)
    {
        auto* parameter = w.processor.getAPVTS().getParameter (id);
        return parameter->getValue();
    }

    // JUCE gives the default on the same 0 to 1 scale as `normalised`, so the two can be compared
    // without conversion.
    float defaultOf (Window& w, const char* id) { return w.processor.getAPVTS().getParameter (id)->getDefaultValue(); }

    class EachControl : public ::testing::TestWithParam<ControlCase> {};

    TEST_P (EachControl, CtrlClickReturnsTheDefaultAsOneEdit)
    {
        Window w;
        auto& c = control (w, GetParam().id);
        set (w.processor, GetParam().id, 0.9f);
        // Attached after the value was set to 0.9, so that change is not counted among the events
        // of the click.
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
        // Both ways back to the default go through the same drag, each in a fresh window.
        for (const auto mods : { leftButton(), ctrlLeft })
        {
            Window w;
            auto& c = control (w, GetParam().id);
            set (w.processor, GetParam().id, 0.9f);
            HostRecord record (w.processor, GetParam().id);
            const auto at = c.getLocalBounds().getCentre().toFloat();
            const auto now = juce::Time::getCurrentTime();
            // Built by hand because the click count matters: 2 marks the second press of a
            // double-click, 1 an ordinary press with ctrl.
            const auto secondPress = juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods,
                                                       juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                                       &c, &c, now, at, now, mods.isCtrlDown() ? 1 : 2, false);
            c.mouseDown (secondPress);

            // The handlers are called directly and not through JUCE's event dispatch, so the
            // double-click has to be delivered here.
            if (! mods.isCtrlDown())
                c.mouseDoubleClick (secondPress);

            // The drag carries the plain left button in both cases, as when ctrl is let go while
            // the button stays down. The control must therefore remember how the press began and
            // cannot go by the current keys.
            c.mouseDrag (MouseEvents::at (c, at.translated (0.0f, -30.0f), leftButton(), at));
            c.mouseUp (MouseEvents::at (c, at.translated (0.0f, -30.0f), noButton(), at));

            EXPECT_NEAR (normalised (w, GetParam().id), defaultOf (w, GetParam().id), 1.0e-6f);
            // A value sent by the drag outside a gesture would give "[v]v", and a second gesture
            // "[v][v]"; both are refused.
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
        // The rows share one window and depend on their order, because fine notches left over from
        // one row count in the next. From 0.5 the value goes to 0.51, then 0.48, stays there for
        // nine fine notches, reaches 0.49 with the tenth, and stays through the last four, which
        // are less than a step.
        const struct { juce::ModifierKeys mods; int notches; float expected; const char* events; } steps[] {
            { noButton(), 1, 0.01f, "[v]" }, { noButton(), -3, -0.03f, "[v][v][v]" },
            { shift, 9, 0.0f, "" }, { shift, 1, 0.01f, "[v]" }, { shift, -4, 0.0f, "" },
        };

        for (const auto& step : steps)
        {
            // A new record for each row, so the events are those of that row alone, while the
            // window and its value carry on.
            HostRecord record (w.processor, GetParam().id);
            const auto before = normalised (w, GetParam().id);

            for (int i = 0; i < std::abs (step.notches); ++i)
            {
                // The loop counts the size of `notches`; its sign is put on the wheel's movement
                // here, so -3 becomes three notches downwards.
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
        // The two ways of stepping a value without a drag, the wheel and a key, put through the
        // same checks.
        const std::function<void (juce::Slider&)> gestures[] {
            [&] (juce::Slider& c) { const auto at = c.getLocalBounds().getCentre().toFloat();
                                    c.mouseWheelMove (MouseEvents::at (c, at, noButton(), at), notch); },
            [] (juce::Slider& c) { c.keyPressed (juce::KeyPress (juce::KeyPress::upKey)); },
        };

        for (const auto& gesture : gestures)
        {
            Window w (Window::Rise::justOpened);
            auto& c = control (w, GetParam().id);
            const auto before = normalised (w, GetParam().id);
            // Makes sure the control really stands away from its parameter. If both were already
            // at the same place, a step from the shown position would give the same result and the
            // test would prove nothing.
            ASSERT_GT (std::abs (c.valueToProportionOfLength (c.getValue()) - before), 0.1) << "the rise has not begun";

            gesture (c);

            EXPECT_NEAR (normalised (w, GetParam().id), before + 0.01f, 2.0e-4f);
            // The control itself must land on the new value, 0.51, as well as the parameter.
            // `valueToProportionOfLength` brings the slider's own units to the 0 to 1 scale of the
            // parameter.
            EXPECT_NEAR (c.valueToProportionOfLength (c.getValue()), before + 0.01f, 2.0e-4f) << "the control shows it";
        }
    }

    TEST_P (EachControl, KeysStepGoToTheEndsAndReturnTheDefault)
    {
        Window w;
        auto& c = control (w, GetParam().id);
        const auto shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);

        // The expected values are absolute and each row goes on from the one before. Up gives
        // 0.51; nine fine steps down leave it there and the tenth makes it 0.50. The right key is
        // tried from 0, after home, and so gives 0.01.
        const struct { juce::KeyPress key; int times; float expected; } presses[] {
            { juce::KeyPress (juce::KeyPress::upKey), 1, 0.51f },
            { juce::KeyPress (juce::KeyPress::downKey, shift, 0), 9, 0.51f },
            { juce::KeyPress (juce::KeyPress::downKey, shift, 0), 1, 0.50f },
            { juce::KeyPress (juce::KeyPress::endKey), 1, 1.0f },
            { juce::KeyPress (juce::KeyPress::homeKey), 1, 0.0f },
            { juce::KeyPress (juce::KeyPress::rightKey), 1, 0.01f },
            { juce::KeyPress (juce::KeyPress::deleteKey), 1, defaultOf (w, GetParam().id) },
        };

        // Going through `convertFrom0to1` starts every parameter at the middle of its own range,
        // which the first rows rely on.
        set (w.processor, GetParam().id, w.processor.getAPVTS().getParameter (GetParam().id)->convertFrom0to1 (0.5f));

        for (const auto& press : presses)
        {
            HostRecord record (w.processor, GetParam().id);
            const auto before = normalised (w, GetParam().id);

            for (int i = 0; i < press.times; ++i)
                EXPECT_TRUE (c.keyPressed (press.key)) << press.key.getTextDescription();

            EXPECT_NEAR (normalised (w, GetParam().id), press.expected, 2.0e-4f) << press.key.getTextDescription();
            // A press that leaves the value as it was must not open an empty gesture, and one
            // row's presses may make no more than one edit.
            EXPECT_EQ (record.events, juce::String (before == normalised (w, GetParam().id) ? "" : "[v]"))
                << press.key.getTextDescription();
        }

        EXPECT_FALSE (c.keyPressed (juce::KeyPress ('a'))) << "other keys go on to the host";
    }

    TEST_P (EachControl, TheMenuTypesAValueOrResetsAndNamesTheItemsInOrder)
    {
        Window w;
        auto& c = control (w, GetParam().id);
        auto menu = w.editor->createControlMenu (c, GetParam().id);

        juce::StringArray items;
        for (juce::PopupMenu::MenuItemIterator item (menu); item.next();)
            items.add (item.getItem().text);

        // The order matters further down too: the reset item is reached by its position.
        EXPECT_EQ (items.joinIntoString ("|"), WindowMenus::typeValueText + "|" + WindowMenus::resetText)
            << "no host here: no host items";

        // Changed after the menu was built, so the reset has to act on the parameter as it is when
        // the item is chosen.
        set (w.processor, GetParam().id, w.processor.getAPVTS().getParameter (GetParam().id)->convertFrom0to1 (0.9f));
        HostRecord record (w.processor, GetParam().id);
        // The iterator starts before the first item, so two calls of `next` reach the second, the
        // reset. Its action is called directly, without showing the menu.
        juce::PopupMenu::MenuItemIterator reset (menu);
        reset.next();
        reset.next();
        reset.getItem().action();
        EXPECT_NEAR (normalised (w, GetParam().id), defaultOf (w, GetParam().id), 1.0e-6f);
        EXPECT_TRUE (record.isOneEdit()) << record.events;
    }

    INSTANTIATE_TEST_SUITE_P (Controls, EachControl, ::testing::Values (ControlCase { "Hue", "hue" },
                                                                          ControlCase { "Expanse", "expanse" },
                                                                          ControlCase { "Mix", "mix" }),
                              [] (const auto& testInfo) { return std::string (testInfo.param.name); });

    //==============================================================================
    struct TypedCase
    {
        // One typed text and what should come of it. An empty `value` means refused, which differs
        // from 0.0, the result of a number below the range: "-4" is clamped, "5-3" is refused.
        const char* name;
        const char* id;
        const char* text;
        std::optional<float> value;   // in the parameter's own units; nothing: refused
    };

    void PrintTo (const TypedCase& c, std::ostream* os) { *os << c.name; }

    class TypedValue : public ::testing::TestWithParam<TypedCase> {};

    TEST_P (TypedValue, ReadsTheParametersOwnTextAndPlainNumbersClampsAndRefusesTheRest)
    {
        const auto& c = GetParam();
        const auto read = ValueText::parse (c.id, c.text);
        // Stops the test when only one side has a value, so that `*read` below is never taken from
        // an empty optional.
        ASSERT_EQ (read.has_value(), c.value.has_value()) << c.text;

        if (c.value)
        {
            // For expanse the result is (seconds - 5) / 25: "17.5s" gives 12.5 / 25 = 0.5 and "10
            // seconds" gives 0.2, while "1 s" ends at 0 and "1000" at 1. Percentages are divided
            // by 100, so "25" for mix is 0.25.
            EXPECT_NEAR (*read, *c.value, 1.0e-4f) << c.text;
        }
    }

    // Expanse: 5 s to 30 s over 0..1.
    INSTANTIATE_TEST_SUITE_P (Forms, TypedValue, ::testing::Values (
        TypedCase { "expanseOwnText", "expanse", "17.5s", 0.5f },
        TypedCase { "expanseSpacedUnit", "expanse", " 17.5 s ", 0.5f },
        TypedCase { "expanseWordUnit", "expanse", "10 seconds", 0.2f },
        TypedCase { "expansePlainNumber", "expanse", "30", 1.0f },
        TypedCase { "expanseDecimalComma", "expanse", "17,5", 0.5f },
        TypedCase { "expanseBelowClamped", "expanse", "1 s", 0.0f },
        TypedCase { "expanseAboveClamped", "expanse", "1000", 1.0f },
        TypedCase { "expanseNegativeClamped", "expanse", "-4", 0.0f },
        TypedCase { "mixOwnText", "mix", "60%", 0.6f },
        TypedCase { "mixSpacedPercent", "mix", "60 %", 0.6f },
        TypedCase { "mixPlainNumber", "mix", "25", 0.25f },
        TypedCase { "mixAboveClamped", "mix", "250 %", 1.0f },
        TypedCase { "hueWord", "hue", "bright", 0.75f },
        TypedCase { "hueFraction", "hue", "0.3", 0.3f },
        TypedCase { "huePercent", "hue", "30 %", 0.3f },
        TypedCase { "hueAboveClamped", "hue", "400", 1.0f },
        TypedCase { "garbageWord", "expanse", "long", std::nullopt },
        TypedCase { "garbageEmpty", "mix", "   ", std::nullopt },
        TypedCase { "garbageTwoPoints", "mix", "1.2.3", std::nullopt },
        TypedCase { "garbageSignInside", "mix", "5-3", std::nullopt },
        TypedCase { "garbageWrongUnit", "expanse", "12 %", std::nullopt },
        TypedCase { "garbageExponent", "mix", "1e999999", std::nullopt },
        TypedCase { "garbageNotANumber", "hue", "nan", std::nullopt },
        TypedCase { "garbageOtherParameter", "style", "Canyon", std::nullopt }),
        [] (const auto& testInfo) { return std::string (testInfo.param.name); });

    TEST (TypedValueInTheWindow, AValueIsOneEditAndGarbageLeavesTheValueAndSaysSo)
    {
        Window w;
        auto& slider = w.editor->getExpanseSlider();
        HostRecord record (w.processor, "expanse");

        w.editor->beginTypingValue (slider, "expanse");
        auto* entry = w.editor->getValueEntry();
        ASSERT_NE (entry, nullptr);
        // The field opens with the text the parameter itself shows, so the user edits the present
        // value.
        EXPECT_EQ (entry->getField().getText(), w.processor.getAPVTS().getParameter ("expanse")->getCurrentValueAsText());

        // A refused text must leave the entry open and usable, since the same entry takes the next
        // text below.
        EXPECT_FALSE (entry->enter ("very long"));
        EXPECT_FLOAT_EQ (raw (w.processor, "expanse"), 0.5f);
        EXPECT_TRUE (entry->getMessage().contains ("very long")) << entry->getMessage();
        // Nothing at all may reach the host, not even a gesture without a value.
        EXPECT_TRUE (record.events.isEmpty()) << record.events;

        EXPECT_TRUE (entry->enter ("10 s"));
        // 10 s is (10 - 5) / 25 = 0.2 of the range.
        EXPECT_NEAR (raw (w.processor, "expanse"), 0.2f, 1.0e-5f);
        EXPECT_TRUE (record.isOneEdit()) << record.events;
    }

    TEST (TypedValueInTheWindow, TheShownTextTakenAsItIsChangesNothing)
    {
        Window w;
        set (w.processor, "hue", 0.3f);   // shown as "Dark", which alone would read as 0.25
        HostRecord record (w.processor, "hue");

        w.editor->beginTypingValue (w.editor->getHueSlider(), "hue");
        auto* entry = w.editor->getValueEntry();
        ASSERT_NE (entry, nullptr);
        // Hands back the prefilled text unedited. Parsing it afresh would move the value from 0.3
        // to 0.25, so the entry has to treat unchanged text as no edit.
        EXPECT_TRUE (entry->enter (entry->getField().getText()));
        EXPECT_FLOAT_EQ (raw (w.processor, "hue"), 0.3f);
        EXPECT_TRUE (record.events.isEmpty()) << record.events;
    }

    //==============================================================================
    juce::StringArray tickedItems (const juce::PopupMenu& menu)
    {
        juce::StringArray ticked;

        // The second argument makes the iterator go into submenus as well. The texts come out in
        // menu order, which the comparisons below depend on.
        for (juce::PopupMenu::MenuItemIterator item (menu, true); item.next();)
            if (item.getItem().isTicked)
                ticked.add (item.getItem().text);

        return ticked;
    }

    TEST (BackgroundMenu, TicksTheZoomAndThePresetInUseUntilAValueMoves)
    {
        Window w;
        w.processor.setCurrentProgram (2);
        const auto& preset = Presets::factory[2];

        // The "100 %" tick holds while no other zoom is stored in the settings file; the `Zoom`
        // tests delete that file when they end.
        EXPECT_EQ (tickedItems (w.editor->createBackgroundMenu()),
                   juce::StringArray ("100 %", Styles::row (preset.style).name, preset.name));

        // Picks the far side of the range, so the new mix is at least 0.4 from the preset's: 0.6
        // becomes 0.1, 0.3 becomes 0.9. The menu is then built anew, because ticks belong to the
        // items of one built menu.
        set (w.processor, "mix", raw (w.processor, "mix") < 0.5f ? 0.9f : 0.1f);
        EXPECT_EQ (tickedItems (w.editor->createBackgroundMenu()), juce::StringArray ("100 %"));
    }

    TEST (BackgroundMenu, ChoosingAPresetSetsItsValues)
    {
        Window w;
        const auto& preset = Presets::factory[5];
        bool chosen = false;

        // Kept in a variable because the iterator walks over this menu and does not own it.
        const auto menu = w.editor->createBackgroundMenu();

        // Matches by text, and skips an entry without an action, as calling an empty
        // `std::function` would throw.
        for (juce::PopupMenu::MenuItemIterator item (menu, true); item.next();)
            if (item.getItem().text == preset.name && item.getItem().action != nullptr)
            {
                item.getItem().action();
                chosen = true;
            }

        // Separates a preset missing from the menu from one that sets wrong values.
        ASSERT_TRUE (chosen);
        EXPECT_FLOAT_EQ (raw (w.processor, "expanse"), preset.expanse);
        EXPECT_FLOAT_EQ (raw (w.processor, "mix"), preset.mix);
        EXPECT_EQ (WindowMenus::presetInUse (w.processor.getAPVTS()), 5);
    }

    //==============================================================================
    class Zoom : public ::testing::Test
    {
    protected:
        // Deletes the stored zoom before and after each test, so no test sees the zoom of another.
        // The file lies under the user's configuration folder, so a run against someone's real
        // folder would lose their stored zoom.
        void SetUp() override { ZoomPreference::file().deleteFile(); }
        void TearDown() override { ZoomPreference::file().deleteFile(); }

        // The size on screen: the layout's own bounds put through the editor's transform. The
        // bounds alone stay the same at every zoom.
        static juce::Rectangle<int> drawnSize (ORVANTAudioProcessorEditor& editor)
        {
            return editor.getLocalBounds().transformedBy (editor.getTransform());
        }
    };

    TEST_F (Zoom, TheWindowIsTheDesignedLayoutAtHostScaleTimesZoom)
    {
        // Each size is 413 x 434 times both factors, with a fraction taken up to the next whole
        // pixel: 413 * 1.25 = 516.25 gives 517, and 434 * 1.25 = 542.5 gives 543.
        const struct { float hostScale, zoom; int width, height; } cases[] {
            { 1.0f, 1.0f, 413, 434 },  { 1.0f, 1.25f, 517, 543 }, { 1.0f, 1.5f, 620, 651 }, { 1.0f, 2.0f, 826, 868 },
            { 2.0f, 1.0f, 826, 868 },  { 2.0f, 1.25f, 1033, 1085 }, { 2.0f, 1.5f, 1239, 1302 }, { 2.0f, 2.0f, 1652, 1736 },
        };

        for (const auto& c : cases)
        {
            Window w;
            w.editor->setScaleFactor (c.hostScale);
            // The zoom is kept from one window to the next, so each case sets its own, 1.0
            // included; otherwise a window would open with the zoom of the case before.
            w.editor->setZoom (c.zoom);
            const auto size = drawnSize (*w.editor);
            EXPECT_EQ (size.getWidth(), c.width) << c.hostScale << " x " << c.zoom;
            EXPECT_EQ (size.getHeight(), c.height) << c.hostScale << " x " << c.zoom;
            EXPECT_EQ (w.editor->getLocalBounds(), juce::Rectangle<int> (413, 434)) << "the layout stays the designed one";
        }
    }

    TEST_F (Zoom, IsKeptForTheNextWindowAndABrokenOrStrangeFileMeans100Percent)
    {
        {
            // The inner scope closes the first window before the second opens, so the zoom can
            // only come from what was stored.
            Window first;
            first.editor->setZoom (1.5f);
        }

        Window second;
        EXPECT_EQ (second.editor->getZoom(), 1.5f);
        EXPECT_EQ (drawnSize (*second.editor).getWidth(), 620);

        // In turn: nothing, XML cut off midway, a zoom of 3, another root element, a zoom that is
        // not a number, and bytes that are no XML. Each must open at 100 percent.
        for (const auto* contents : { "", "<ORVANTSettings zoom=", "<ORVANTSettings zoom=\"3\"/>", "<Other zoom=\"2\"/>",
                                      "<ORVANTSettings zoom=\"nan\"/>", "\x01\x02garbage" })
        {
            ASSERT_TRUE (ZoomPreference::file().replaceWithText (contents));
            Window w;
            EXPECT_EQ (w.editor->getZoom(), 1.0f) << contents;
            EXPECT_EQ (drawnSize (*w.editor).getWidth(), 413) << contents;
        }

        ZoomPreference::file().deleteFile();
        // A missing file is the ordinary case of a first start and gives 1.0 too.
        EXPECT_EQ (ZoomPreference::load(), 1.0f);
    }

    TEST_F (Zoom, IsWrittenWholeInTheUsersConfigurationFolder)
    {
        // Needs `XDG_CONFIG_HOME` set to an absolute path in the test's environment, as the
        // expected location is built from it.
        const auto folder = juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {}));
        EXPECT_EQ (ZoomPreference::file(), folder.getChildFile ("ORVANT/settings.xml"));

        ASSERT_TRUE (ZoomPreference::save (2.0f));
        EXPECT_EQ (ZoomPreference::load(), 2.0f);
        // The refusal must come before anything is written: the 2.0 stored above is still there
        // afterwards.
        EXPECT_FALSE (ZoomPreference::save (0.3f)) << "only the offered zooms";
        EXPECT_EQ (ZoomPreference::load(), 2.0f);
        // Counts every file directly in the folder, so the settings file has to be the only one
        // there.
        EXPECT_EQ (folder.getChildFile ("ORVANT").findChildFiles (juce::File::findFiles, false).size(), 1)
            << "no temporary file left beside it";
    }
}
