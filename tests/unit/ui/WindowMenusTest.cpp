// What a user types into the window and chooses from its menus: a typed value, the background
// menu's presets and zoom, and the zoom kept for the next window.
#include "support/EditorWindow.h"
#include "support/ProcessorParameters.h"
#include "core/Presets.h"
#include "ui/PluginEditor.h"
#include "ui/ValueText.h"
#include "ui/WindowMenus.h"
#include "ui/ZoomPreference.h"

#include <gtest/gtest.h>

#include <optional>

using namespace orvant;

namespace
{
    using ProcessorParameters::raw;
    using ProcessorParameters::set;
    using WindowTesting::HostRecord;
    using WindowTesting::Window;

    // A row pairs typed text with the result expected for one parameter. The values run over 0 to
    // 1: "17.5s" for expanse is (17.5 - 5) / 25 = 0.5, and an empty optional means the text must
    // be refused, not clamped.
    struct TypedCase
    {
        const char* name;
        const char* id;
        const char* text;
        std::optional<float> value;   // in the parameter's own units; nothing: refused
    };

    // GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace
    // as TypedCase. It makes a failure show the case's name instead of a dump of the object.
    void PrintTo (const TypedCase& c, std::ostream* os) { *os << c.name; }

    class TypedValue : public ::testing::TestWithParam<TypedCase> {};

    // Out-of-range numbers and unreadable text are different outcomes here: "1000" for expanse
    // clamps to 1, while "12 %" gives no value because the unit does not belong to that parameter.
    TEST_P (TypedValue, ReadsTheParametersOwnTextAndPlainNumbersClampsAndRefusesTheRest)
    {
        const auto& c = GetParam();
        const auto read = ValueText::parse (c.id, c.text);
        // This has to be fatal: past it, both optionals are known to be filled or empty together,
        // so testing c.value below is enough before dereferencing read.
        ASSERT_EQ (read.has_value(), c.value.has_value()) << c.text;

        if (c.value)
        {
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

    // Follows one entry through a refusal and then an acceptance. The same entry object is used
    // for both, so it has to survive refused text with its message still readable.
    TEST (TypedValueInTheWindow, AValueIsOneEditAndGarbageLeavesTheValueAndSaysSo)
    {
        Window w;
        auto& slider = w.editor->getExpanseSlider();
        // Attached before typing starts, so opening the entry field is covered too: the check
        // after the refused text expects no event at all up to that point.
        HostRecord record (w.processor, "expanse");

        w.editor->beginTypingValue (slider, "expanse");
        auto* entry = w.editor->getValueEntry();
        ASSERT_NE (entry, nullptr);
        EXPECT_EQ (entry->getField().getText(), w.processor.getAPVTS().getParameter ("expanse")->getCurrentValueAsText());

        EXPECT_FALSE (entry->enter ("very long"));
        // The 0.5 is expanse's value in a new window, which the test relies on without setting it.
        EXPECT_FLOAT_EQ (raw (w.processor, "expanse"), 0.5f);
        EXPECT_TRUE (entry->getMessage().contains ("very long")) << entry->getMessage();
        EXPECT_TRUE (record.events.isEmpty()) << record.events;

        // 10 s lies (10 - 5) / 25 = 0.2 of the way through the range. The host must see that
        // change as a single edit.
        EXPECT_TRUE (entry->enter ("10 s"));
        EXPECT_NEAR (raw (w.processor, "expanse"), 0.2f, 1.0e-5f);
        EXPECT_TRUE (record.isOneEdit()) << record.events;
    }

    // Display text can be coarser than the value behind it. Confirming the field untouched must
    // therefore not parse it again, or 0.3 would jump to 0.25.
    TEST (TypedValueInTheWindow, TheShownTextTakenAsItIsChangesNothing)
    {
        Window w;
        set (w.processor, "hue", 0.3f);   // shown as "Dark", which alone would read as 0.25
        HostRecord record (w.processor, "hue");

        w.editor->beginTypingValue (w.editor->getHueSlider(), "hue");
        auto* entry = w.editor->getValueEntry();
        ASSERT_NE (entry, nullptr);
        // Entering succeeds although nothing is written, so true means "accepted" and not
        // "changed"; the event check below holds the second half.
        EXPECT_TRUE (entry->enter (entry->getField().getText()));
        EXPECT_FLOAT_EQ (raw (w.processor, "hue"), 0.3f);
        EXPECT_TRUE (record.events.isEmpty()) << record.events;
    }

    //==============================================================================
    juce::StringArray tickedItems (const juce::PopupMenu& menu)
    {
        juce::StringArray ticked;

        // The true argument makes the iterator go into submenus, where a ticked preset could
        // otherwise be missed. Texts are collected in the order visited, and the callers compare
        // that order as well.
        for (juce::PopupMenu::MenuItemIterator item (menu, true); item.next();)
            if (item.getItem().isTicked)
                ticked.add (item.getItem().text);

        return ticked;
    }

    TEST (BackgroundMenu, TicksTheZoomAndThePresetInUseUntilAValueMoves)
    {
        Window w;
        // The program number and the index into Presets::factory are the same, so program 2 must
        // tick the name of factory[2].
        ProcessorParameters::chooseProgram (w.processor, 2);
        const auto& preset = Presets::factory[2];

        // Three ticks are expected, in this order: the zoom, the preset's style, then the preset
        // itself.
        EXPECT_EQ (tickedItems (w.editor->createBackgroundMenu()),
                   juce::StringArray ("100 %", Styles::row (preset.style).name, preset.name));

        // Picks the far side of 0.5, so mix moves by at least 0.4 whatever the preset holds: 0.5
        // becomes 0.1, and 0.49 becomes 0.9. A fixed target might equal the preset's own value and
        // change nothing.
        set (w.processor, "mix", raw (w.processor, "mix") < 0.5f ? 0.9f : 0.1f);
        // A newly built menu is needed to see the new state. Both the style's tick and the
        // preset's tick must be gone, leaving the zoom's.
        EXPECT_EQ (tickedItems (w.editor->createBackgroundMenu()), juce::StringArray ("100 %"));
    }

    TEST (BackgroundMenu, ChoosingAPresetSetsItsValues)
    {
        Window w;
        const auto& preset = Presets::factory[5];
        bool chosen = false;

        // Kept in a local because the iterator walks this menu by reference and needs it alive for
        // the whole loop.
        const auto menu = w.editor->createBackgroundMenu();

        // Runs the item's action directly, without showing the menu. The null check skips an entry
        // that carries the same text but has nothing to run.
        for (juce::PopupMenu::MenuItemIterator item (menu, true); item.next();)
            if (item.getItem().text == preset.name && item.getItem().action != nullptr)
            {
                item.getItem().action();
                chosen = true;
            }

        // Stops here if no item matched, so a missing menu entry is reported as such and not as
        // wrong parameter values.
        ASSERT_TRUE (chosen);
        EXPECT_FLOAT_EQ (raw (w.processor, "expanse"), preset.expanse);
        EXPECT_FLOAT_EQ (raw (w.processor, "mix"), preset.mix);
        EXPECT_EQ (WindowMenus::presetInUse (w.processor.getAPVTS()), 5);
    }

    //==============================================================================
    class Zoom : public ::testing::Test
    {
    protected:
        // The zoom lives in a file that outlasts a window, so a leftover one would change the
        // starting size of the next test. Deleting it again in TearDown also covers tests that
        // stop at a failed ASSERT.
        void SetUp() override { ZoomPreference::file().deleteFile(); }
        void TearDown() override { ZoomPreference::file().deleteFile(); }

        static juce::Rectangle<int> drawnSize (ORVANTAudioProcessorEditor& editor)
        {
            // These are the full bounds, position included, so comparing them with
            // getNaturalBounds() checks the origin as well as the size.
            return editor.getBounds();
        }
    };

    TEST_F (Zoom, TheWindowIsTheDesignedLayoutAtHostScaleTimesZoom)
    {
        // Sizes are 413 x 434 times both factors, with fractions going up: 413 x 1.25 = 516.25
        // gives 517, where rounding to nearest would give 516.
        const struct { float hostScale, zoom; int width, height; } cases[] {
            { 1.0f, 1.0f, 413, 434 },  { 1.0f, 1.25f, 517, 543 }, { 1.0f, 1.5f, 620, 651 }, { 1.0f, 2.0f, 826, 868 },
            { 2.0f, 1.0f, 826, 868 },  { 2.0f, 1.25f, 1033, 1085 }, { 2.0f, 1.5f, 1239, 1302 }, { 2.0f, 2.0f, 1652, 1736 },
        };

        for (const auto& c : cases)
        {
            // A new window may start at the zoom the previous case stored, so every case sets its
            // own zoom before measuring.
            Window w;
            w.editor->setScaleFactor (c.hostScale);
            w.editor->setZoom (c.zoom);
            const auto size = drawnSize (*w.editor);
            EXPECT_EQ (size.getWidth(), c.width) << c.hostScale << " x " << c.zoom;
            EXPECT_EQ (size.getHeight(), c.height) << c.hostScale << " x " << c.zoom;
            EXPECT_EQ (w.editor->getNaturalBounds(), size) << "the size it asks its host for";
            EXPECT_EQ (w.editor->getFaceplate().getLocalBounds(), juce::Rectangle<int> (413, 434)) << "the layout stays the designed one";
            // getBoundsInParent() includes the component's transform while getLocalBounds() does
            // not. Together the two checks show that the faceplate is enlarged by a transform and
            // not laid out again.
            const auto drawnFaceplate = w.editor->getFaceplate().getBoundsInParent();
            EXPECT_EQ (drawnFaceplate.getWidth(), c.width) << "the faceplate fills the window";
        }
    }

    TEST_F (Zoom, IsKeptForTheNextWindowAndABrokenOrStrangeFileMeans100Percent)
    {
        {
            // The inner scope destroys the first window before the second is made, so the zoom has
            // to come back from storage.
            Window first;
            first.editor->setZoom (1.5f);
        }

        Window second;
        EXPECT_EQ (second.editor->getZoom(), 1.5f);
        EXPECT_EQ (drawnSize (*second.editor).getWidth(), 620);

        // Covers XML cut short, a number that is not an offered zoom, an offered zoom under the
        // wrong root element, "nan", and bytes that are not XML.
        for (const auto* contents : { "", "<ORVANTSettings zoom=", "<ORVANTSettings zoom=\"3\"/>", "<Other zoom=\"2\"/>",
                                      "<ORVANTSettings zoom=\"nan\"/>", "\x01\x02garbage" })
        {
            // A failed write would leave the previous contents in place and test those twice,
            // hence the fatal check.
            ASSERT_TRUE (ZoomPreference::file().replaceWithText (contents));
            Window w;
            EXPECT_EQ (w.editor->getZoom(), 1.0f) << contents;
            EXPECT_EQ (drawnSize (*w.editor).getWidth(), 413) << contents;
        }

        ZoomPreference::file().deleteFile();
        EXPECT_EQ (ZoomPreference::load(), 1.0f);
    }

    TEST_F (Zoom, IsWrittenWholeInTheUsersConfigurationFolder)
    {
        // The run needs XDG_CONFIG_HOME to name a writable folder, since the expected path is
        // built from it.
        const auto folder = juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {}));
        EXPECT_EQ (ZoomPreference::file(), folder.getChildFile ("ORVANT/settings.xml"));

        ASSERT_TRUE (ZoomPreference::save (2.0f));
        EXPECT_EQ (ZoomPreference::load(), 2.0f);
        // A refused zoom must leave the stored one alone, which is why 2.0 is loaded again
        // afterwards.
        EXPECT_FALSE (ZoomPreference::save (0.3f)) << "only the offered zooms";
        EXPECT_EQ (ZoomPreference::load(), 2.0f);
        EXPECT_EQ (folder.getChildFile ("ORVANT").findChildFiles (juce::File::findFiles, false).size(), 1)
            << "no temporary file left beside it";
    }
}
