/*
 * Drives the editor by hand: the tests build a processor and an editor, call timerCallback and the
 * mouse handlers directly, and read back parameters, control values, layout and recorded links.
 * Many of them start from OpenEditor, which sets the parameters before it creates the editor so
 * that the opening animation has known targets. Time advances in ticks that the test counts out,
 * so a test can stop partway through the animation. Where a recorder of links or host
 * notifications is used, it is created before the action it has to observe.
 */
#include "support/HostNotifications.h"
#include "support/MouseEvents.h"
#include "support/ProcessorParameters.h"
#include "support/RecordedLinks.h"
#include "ui/LinkOpener.h"
#include "ui/PluginEditor.h"

#include <gtest/gtest.h>

using namespace orvant;

namespace
{
    using MouseEvents::leftButton;
    using MouseEvents::noButton;
    using ProcessorParameters::raw;
    using ProcessorParameters::set;

    struct OpenEditor
    {
        OpenEditor()
        {
            // The values have to be in place before the editor exists, because the opening
            // animation starts from a point derived from them: 0.6, 0.5 and 0.8 are first shown as
            // 0.45, 0.35 and 0.65.
            set (processor, "hue", 0.6f);
            set (processor, "expanse", 0.5f);
            set (processor, "mix", 0.8f);
            editor = std::make_unique<ORVANTAudioProcessorEditor> (processor);
        }

        // Calls the timer's handler directly, so the number of animation steps depends on the test
        // and not on the clock.
        void tick (int count)
        {
            for (int i = 0; i < count; ++i)
                editor->timerCallback();
        }

        // The point is in the target's own coordinates and doubles as the place where the press
        // began. No release follows, so whatever a test expects afterwards must happen on the
        // press itself.
        void press (juce::Component& target, juce::Point<float> at)
        {
            target.mouseDown (MouseEvents::at (target, at, leftButton(), at));
        }

        // Declared before the editor because members are destroyed in reverse order: the editor
        // refers to the processor and has to go first.
        ORVANTAudioProcessor processor;
        std::unique_ptr<ORVANTAudioProcessorEditor> editor;
    };

    /** Where the faceplate sits in the window, in the window's coordinates. */
    juce::Rectangle<float> placedFaceplate (ORVANTAudioProcessorEditor& e)
    {
        // Local bounds leave out a component's transform, so it is applied here to get the
        // position and size as they appear in the window.
        return e.getFaceplate().getLocalBounds().toFloat().transformedBy (e.getFaceplate().getTransform());
    }

    // The window asks for the designed 413 x 434 and, given another space by its host (a toolbar
    // wider than it, a screen smaller), fills that space: the faceplate whole and in the middle,
    // never larger than designed, and no pixel of the space left undrawn.
    TEST (Editor, AsksFor413By434AndFillsWhateverSpaceItIsGiven)
    {
        OpenEditor open;
        auto& e = *open.editor;
        EXPECT_EQ (e.getBounds(), juce::Rectangle<int> (0, 0, 413, 434));
        EXPECT_EQ (e.getNaturalBounds(), juce::Rectangle<int> (0, 0, 413, 434));
        EXPECT_FALSE (e.isResizable());

        struct Space { int width, height; juce::Rectangle<float> faceplate; };
        // Spare room is halved on both sides: 529 - 413 = 116 gives x = 58, and 600 x 500 gives
        // 187 / 2 = 93.5 and 66 / 2 = 33. In the last row the height halves, 217 / 434 = 0.5, so
        // the width becomes 206.5 and the remaining 206.5 puts x at 103.25.
        for (const auto& space : { Space { 413, 434, { 0.0f, 0.0f, 413.0f, 434.0f } },
                                   Space { 529, 434, { 58.0f, 0.0f, 413.0f, 434.0f } },
                                   Space { 600, 500, { 93.5f, 33.0f, 413.0f, 434.0f } },
                                   Space { 413, 217, { 103.25f, 0.0f, 206.5f, 217.0f } } })
        {
            SCOPED_TRACE (juce::String (space.width) + " x " + juce::String (space.height));
            e.setSize (space.width, space.height);
            EXPECT_EQ (e.getWidth(), space.width);
            EXPECT_EQ (e.getHeight(), space.height);
            EXPECT_EQ (e.getNaturalBounds(), juce::Rectangle<int> (0, 0, 413, 434)) << "it still asks for its own size";

            const auto placed = placedFaceplate (e);
            // The position may be off by half a pixel, which leaves room for rounding to whole
            // pixels, but the size must match the scale almost exactly.
            EXPECT_NEAR (placed.getX(), space.faceplate.getX(), 0.5f);
            EXPECT_NEAR (placed.getY(), space.faceplate.getY(), 0.5f);
            EXPECT_NEAR (placed.getWidth(), space.faceplate.getWidth(), 1.0e-3f);
            EXPECT_NEAR (placed.getHeight(), space.faceplate.getHeight(), 1.0e-3f);

            // Drawn on black: any pixel still black or transparent was left undrawn.
            juce::Image drawn (juce::Image::ARGB, space.width, space.height, true);
            {
                juce::Graphics g (drawn);
                g.fillAll (juce::Colours::black);
                // Paints the window together with its children into the image, so the check covers
                // the faceplate and the space around it.
                e.paintEntireComponent (g, false);
            }

            // Any pixel with a brightness under 0.2 counts as undrawn, so the check also relies on
            // the design itself having no pixel that dark.
            int undrawn = 0;
            for (int y = 0; y < space.height; ++y)
                for (int x = 0; x < space.width; ++x)
                    undrawn += drawn.getPixelAt (x, y).getBrightness() < 0.2f ? 1 : 0;

            EXPECT_EQ (undrawn, 0);
        }
    }

    TEST (Editor, StacksTheControlsUnderTheBubbleAndTheGlow)
    {
        OpenEditor open;
        auto& e = *open.editor;
        ASSERT_EQ (e.getChildren().size(), 1);
        EXPECT_EQ (e.getChildren()[0], &e.getFaceplate());
        // The order of the children is their stacking order: later ones are painted over earlier
        // ones. The indices below therefore check what covers what, and adding a child or changing
        // the order in which they are added breaks them.
        const auto children = e.getFaceplate().getChildren();
        ASSERT_EQ (children.size(), 7);
        EXPECT_FALSE (children[0]->isVisible()) << "the hidden style combo box";
        EXPECT_EQ (children[1], &e.getHueSlider());
        EXPECT_EQ (children[2], &e.getExpanseSlider());
        EXPECT_EQ (children[3], &e.getMixKnob());
        EXPECT_EQ (children[4], &e.getStyleDropdown());
        EXPECT_EQ (children[5], &e.getTooltipOverlay());
        EXPECT_EQ (children[6], e.getGlowOverlay());
    }

    struct StyleCase
    {
        const char* name;
        float pressY;   // in the open list of Canyon: first row Cathedral, second Inferno; the pill re-picks
        int style;
        float hue, expanse;
    };

    void PrintTo (const StyleCase& c, std::ostream* os) { *os << c.name; }

    class EditorStyle : public ::testing::TestWithParam<StyleCase> {};

    TEST_P (EditorStyle, PickingAStyleSetsItsHueAndExpanse)
    {
        const auto& c = GetParam();
        OpenEditor open;
        auto& dropdown = open.editor->getStyleDropdown();
        // The first press opens the list and the second lands in it at the case's height. Both go
        // through the dropdown's mouse handler, so the path from press to parameters is tested,
        // not a setter.
        open.press (dropdown, { 60.0f, 30.0f });
        open.press (dropdown, { 60.0f, c.pressY });

        EXPECT_EQ (raw (open.processor, "style"), static_cast<float> (c.style));
        EXPECT_FLOAT_EQ (raw (open.processor, "hue"), c.hue);
        EXPECT_FLOAT_EQ (raw (open.processor, "expanse"), c.expanse);
        EXPECT_EQ (dropdown.getSelectedIndex(), c.style);
        EXPECT_FALSE (dropdown.isOpen());
    }

    // OpenEditor leaves hue at 0.6 and expanse at 0.5, so the last row shows that picking the
    // style already in use still writes that style's own 0.5 and 0.24.
    INSTANTIATE_TEST_SUITE_P (Styles, EditorStyle, ::testing::Values (
        StyleCase { "cathedral", 50.0f, 1, 0.52f, 0.4f },
        StyleCase { "inferno", 70.0f, 2, 0.4f, 0.08f },
        StyleCase { "canyonAgainThroughThePill", 20.0f, 0, 0.5f, 0.24f }),
        [] (const auto& testInfo) { return std::string (testInfo.param.name); });

    TEST (Editor, HostStyleChangesMoveTheDropdownAndCloseItsListOnly)
    {
        OpenEditor open;
        auto& dropdown = open.editor->getStyleDropdown();
        dropdown.setOpen (true);

        // The host's change moves the style alone. Picking Inferno by hand would also write hue
        // 0.4 and expanse 0.08; here the 0.6 and 0.5 must survive, or a host that restores or
        // automates the three parameters separately would have its values overwritten.
        set (open.processor, "style", 2.0f);
        EXPECT_EQ (dropdown.getSelectedIndex(), 2);
        EXPECT_FALSE (dropdown.isOpen());
        EXPECT_FLOAT_EQ (raw (open.processor, "hue"), 0.6f);
        EXPECT_FLOAT_EQ (raw (open.processor, "expanse"), 0.5f);
    }

    TEST (Editor, OpeningAnimationRisesToTheValuesAndLeavesTheParametersAlone)
    {
        OpenEditor open;
        auto& e = *open.editor;
        // Each control starts 0.15 below its parameter: 0.6 is shown as 0.45, 0.5 as 0.35 and 0.8
        // as 0.65.
        EXPECT_NEAR (e.getHueSlider().getValue(), 0.45, 1.0e-3);
        EXPECT_NEAR (e.getExpanseSlider().getValue(), 0.35, 1.0e-3);
        EXPECT_NEAR (e.getMixKnob().getValue(), 0.65, 1.0e-3);

        // Seven ticks stop partway, where the slider lies strictly between its start and its
        // target while the parameter already reads the full 0.6.
        open.tick (7);
        EXPECT_GT (e.getHueSlider().getValue(), 0.45);
        EXPECT_LT (e.getHueSlider().getValue(), 0.6);
        EXPECT_FLOAT_EQ (raw (open.processor, "hue"), 0.6f);

        // With fifteen ticks in all the rise is over and the controls show their parameters'
        // values.
        open.tick (8);
        EXPECT_FALSE (e.isOpeningAnimationActive());
        EXPECT_NEAR (e.getHueSlider().getValue(), 0.6, 1.0e-6);
        EXPECT_NEAR (e.getExpanseSlider().getValue(), 0.5, 1.0e-6);
        EXPECT_NEAR (e.getMixKnob().getValue(), 0.8, 1.0e-6);
        EXPECT_FLOAT_EQ (raw (open.processor, "mix"), 0.8f);
    }

    // A control the user takes, or whose parameter the host moves, stops animating, and the
    // animation ends with every control showing its parameter's current value.
    // Only the user's own moves may reach the host: an edit the window made by itself would be
    // recorded as automation or written over a project the host has just restored.
    TEST (Editor, OpeningAndAnimatingTellTheHostNothing)
    {
        ORVANTAudioProcessor processor;
        set (processor, "style", 1.0f);
        set (processor, "hue", 0.6f);
        // Attached after the two set calls, so that the test's own changes are not counted as the
        // editor's.
        HostNotifications host (processor);

        // The processor outlives both rounds, so the record covers opening, animating and closing,
        // and then opening again on a processor that has already had an editor.
        for (int opening = 0; opening < 2; ++opening)
        {
            ORVANTAudioProcessorEditor editor (processor);

            for (int tick = 0; tick < 40; ++tick)
                editor.timerCallback();
        }

        EXPECT_TRUE (host.changedParameters().empty());
    }

    TEST (Editor, OpeningAnimationYieldsToTheUserAndTheHost)
    {
        OpenEditor open;
        auto& e = *open.editor;
        // Three ticks leave the animation well short of its end, so both takeovers below happen
        // while it is running.
        open.tick (3);

        set (open.processor, "mix", 0.2f);   // the host moves Mix
        auto& expanse = e.getExpanseSlider();
        // Read after the ticks, because the ball's place depends on the value shown, which has
        // been rising. The press then lands 12 above that place, and the value must become the
        // parameter's 0.5, not one worked out from where the pointer is.
        const float ball = expanse.ballY();
        const juce::Point<float> grab { 26.0f, ball - 12.0f };
        expanse.mouseDown (MouseEvents::at (expanse, grab, leftButton(), grab));   // the user takes Expanse

        open.tick (1);
        EXPECT_NEAR (e.getMixKnob().getValue(), 0.2, 1.0e-6);
        EXPECT_NEAR (expanse.getValue(), 0.5, 1.0e-6) << "shows its parameter's value from the press on";

        // The drag then follows the hand, and the animation never takes the control back.
        expanse.mouseDrag (MouseEvents::at (expanse, grab.translated (0.0f, -19.0f), leftButton(), grab));
        // The slider and the parameter are compared with each other and not with a fixed number,
        // so the test does not depend on how many pixels make up the slider's travel.
        const double dragged = expanse.getValue();
        EXPECT_FLOAT_EQ (raw (open.processor, "expanse"), static_cast<float> (dragged));

        // 3 + 1 + 20 ticks run past the end of the animation. Expanse is compared exactly, since a
        // single further animation step would disturb it, while Hue, which nobody touched, must
        // still arrive at 0.6.
        open.tick (20);
        EXPECT_FALSE (e.isOpeningAnimationActive());
        EXPECT_EQ (expanse.getValue(), dragged);
        EXPECT_NEAR (e.getMixKnob().getValue(), 0.2, 1.0e-6);
        EXPECT_NEAR (e.getHueSlider().getValue(), 0.6, 1.0e-6);
        expanse.mouseUp (MouseEvents::at (expanse, grab, noButton(), grab));
    }

    TEST (Editor, TheLogoOpensTheMakersPageThroughTheLinkOpener)
    {
        // Created before the press so that the link is recorded rather than opened in a browser.
        RecordedLinks links;
        OpenEditor open;
        open.press (*open.editor, { 221.0f, 60.0f });
        ASSERT_EQ (links.opened.size(), 1);
        EXPECT_EQ (links.opened[0], ORVANTAudioProcessorEditor::getWebsite());

        // Moves 21 to the left at the same height; the count staying at 1 shows that this press
        // opened nothing.
        open.press (*open.editor, { 200.0f, 60.0f });
        EXPECT_EQ (links.opened.size(), 1) << "just outside the hot spot";
    }

    TEST (Editor, APressOutsideTheOpenListOnlyClosesIt)
    {
        RecordedLinks links;
        OpenEditor open;
        auto& dropdown = open.editor->getStyleDropdown();
        dropdown.setOpen (true);

        // The same point opens the page in the test above, so the empty record here can only come
        // from the list having been open.
        open.press (*open.editor, { 221.0f, 60.0f });   // on the logo
        EXPECT_FALSE (dropdown.isOpen());
        EXPECT_TRUE (links.opened.isEmpty());
    }

    /** Every component in the tree under (and including) root that would take the keyboard. */
    juce::StringArray componentsWantingTheKeyboard (juce::Component& root)
    {
        juce::StringArray found;

        // Falls back to the component's name and C++ type when it has no title, so that a failure
        // message can still identify an unnamed widget.
        if (root.getWantsKeyboardFocus())
            found.add (root.getTitle().isNotEmpty() ? root.getTitle() : root.getName() + " (a " + typeid (root).name() + ")");

        // Walks through every child whether or not it is visible, which is how the hidden combo
        // box comes to be checked.
        for (auto* child : root.getChildren())
            found.addArray (componentsWantingTheKeyboard (*child));

        return found;
    }

    // The host keeps the keyboard whatever the user does in the window: its space bar goes on
    // starting playback. Framework widgets (the hidden combo box, for one) want it by default.
    TEST (Editor, NoPartOfTheWindowEverTakesTheKeyboard)
    {
        OpenEditor open;
        auto& e = *open.editor;
        EXPECT_TRUE (componentsWantingTheKeyboard (e).isEmpty()) << componentsWantingTheKeyboard (e).joinIntoString (", ");

        // The tree is checked a second time after a style pick, a slider press and a full
        // animation, because a component added or changed during use could ask for the keyboard
        // even if none did at the start.
        e.getStyleDropdown().setOpen (true);
        open.press (e.getStyleDropdown(), { 65.0f, 60.0f });
        open.press (e.getHueSlider(), { 30.0f, 90.0f });
        open.tick (40);
        EXPECT_TRUE (componentsWantingTheKeyboard (e).isEmpty()) << componentsWantingTheKeyboard (e).joinIntoString (", ");
    }

    TEST (Editor, OpensAndClosesManyTimesLeavingTheProcessorAsItWas)
    {
        ORVANTAudioProcessor processor;
        set (processor, "hue", 0.3f);

        for (int i = 0; i < 50; ++i)
        {
            // createEditor is the call a host makes, and its caller owns the result. The cast
            // below makes sure that it returns the plugin's own editor type.
            auto editor = std::unique_ptr<juce::AudioProcessorEditor> (processor.createEditor());
            ASSERT_NE (dynamic_cast<ORVANTAudioProcessorEditor*> (editor.get()), nullptr);
            // Comes before the unique_ptr deletes the editor at the end of the iteration, which is
            // the order JUCE expects of a host.
            processor.editorBeingDeleted (editor.get());
        }

        EXPECT_FLOAT_EQ (raw (processor, "hue"), 0.3f);
    }

    struct SpokenCase
    {
        const char* name;
        float hue, expanse, mix;
        int style;
        std::array<const char*, 4> values;   // hue, expanse, mix, style
    };

    void PrintTo (const SpokenCase& c, std::ostream* os) { *os << c.name; }

    class ScreenReader : public ::testing::TestWithParam<SpokenCase> {};

    // What a screen reader announces: each control's title and its parameter's own text.
    TEST_P (ScreenReader, ReadsEachControlsTitleAndValueText)
    {
        const auto& c = GetParam();
        ORVANTAudioProcessor processor;
        set (processor, "hue", c.hue);
        set (processor, "expanse", c.expanse);
        set (processor, "mix", c.mix);
        set (processor, "style", static_cast<float> (c.style));
        ORVANTAudioProcessorEditor editor (processor);

        // Runs the opening animation to its end first; otherwise the sliders would announce the
        // lower values they pass through on the way up.
        for (int i = 0; i < ORVANTAudioProcessorEditor::openingAnimationTicks; ++i)
            editor.timerCallback();

        // A slider's screen-reader value is its text for the value: the parameter's own, via the attachment.
        const std::array<std::pair<juce::Slider*, const char*>, 3> sliders {{
            { &editor.getHueSlider(), "Hue" }, { &editor.getExpanseSlider(), "Expanse" }, { &editor.getMixKnob(), "Mix" } }};

        // The first three texts of the case are in the same order as the sliders, and the fourth
        // belongs to the dropdown.
        for (size_t i = 0; i < sliders.size(); ++i)
        {
            auto& slider = *sliders[i].first;
            EXPECT_EQ (slider.getTitle(), sliders[i].second);
            EXPECT_EQ (slider.getTextFromValue (slider.getValue()), juce::String (c.values[i])) << sliders[i].second;
        }

        auto& dropdown = editor.getStyleDropdown();
        // Made directly, so the test owns the handler and needs no native window to obtain one.
        const auto handler = dropdown.createAccessibilityHandler();
        EXPECT_EQ (dropdown.getTitle(), "Style");
        EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::comboBox);
        ASSERT_NE (handler->getValueInterface(), nullptr);
        EXPECT_EQ (handler->getValueInterface()->getCurrentValueAsString(), juce::String (c.values[3]));

        handler->getActions().invoke (juce::AccessibilityActionType::showMenu);
        EXPECT_TRUE (dropdown.isOpen()) << "the list opens for the screen reader too";
    }

    INSTANTIATE_TEST_SUITE_P (Settings, ScreenReader, ::testing::Values (
        SpokenCase { "neutralCathedral", 0.5f, 0.28f, 1.0f, 1, {{ "Neutral", "12.0s", "100%", "Cathedral" }} },
        SpokenCase { "darkInferno", 0.2f, 1.0f, 0.53f, 2, {{ "Dark", "30.0s", "52%", "Inferno" }} }),   // Mix truncates
        [] (const auto& testInfo) { return std::string (testInfo.param.name); });
}
