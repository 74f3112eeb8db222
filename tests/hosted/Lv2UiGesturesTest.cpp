// The LV2 window in a user's hands, in the same host of our own: the wheel, the keys, ctrl-click
// and double-click, the fine drag, each reaching the host as one edit; and the window's size at the
// host's scale times the user's zoom.
#include "Lv2UiHost.h"

namespace
{
    constexpr int hueMiddleY = 262;

    /** Every begin the window told the host of was ended, for `symbol` only: the number of edits. */
    int heldEdits (const std::vector<std::pair<std::string, bool>>& grabs, const std::string& symbol)
    {
        int edits = 0;
        bool holding = false;

        for (const auto& [grabbed, starting] : grabs)
        {
            if (grabbed != symbol || starting == holding)
                return -1;

            holding = starting;
            edits += starting ? 1 : 0;
        }

        return holding ? -1 : edits;
    }

    struct Gestures : ::testing::Test
    {
        void SetUp() override
        {
            ASSERT_TRUE (host.start()) << host.whyNotStarted;
            defaultHue = host.hostValue ("hue");
            host.startAudio();
            ASSERT_TRUE (host.openWindow());

            // On screen before the user can reach it (a sanitizer build takes a while), then its
            // opening rise.
            for (int wait = 0; wait < 250 && ! host.windowIsViewable(); ++wait)
                host.idleFor (20ms);

            ASSERT_TRUE (host.windowIsViewable());
            host.moveTo (300, 100);   // the pointer over the window, away from the controls
            host.idleFor (1000ms);
        }

        void TearDown() override { host.stopAudio(); }

        /** Runs one gesture; the hue it leaves and the edits the host was told of, once the window
            has passed on all of it (a slow build, under a sanitizer, takes its time). */
        std::pair<float, int> gesture (const std::function<void()>& act)
        {
            host.writes.clear();
            host.grabs.clear();
            act();

            constexpr auto quiet = 300ms, longest = 5000ms;
            const auto start = std::chrono::steady_clock::now();
            auto lastChange = start;
            auto seen = std::make_tuple (host.hostValue ("hue"), host.grabs.size(), host.writes.size());

            while (std::chrono::steady_clock::now() - lastChange < quiet && std::chrono::steady_clock::now() - start < longest)
            {
                host.idleFor (20ms);
                const auto now = std::make_tuple (host.hostValue ("hue"), host.grabs.size(), host.writes.size());

                if (now != seen || heldEdits (host.grabs, "hue") < 0)
                    lastChange = std::chrono::steady_clock::now();

                seen = now;
            }

            return { host.hostValue ("hue"), heldEdits (host.grabs, "hue") };
        }

        UiHost host;
        float defaultHue = 0.0f;
    };

    TEST_F (Gestures, TheWheelStepsOnePercentANotchAndTenFineNotchesOneStep)
    {
        const float before = host.hostValue ("hue");
        const auto [afterThree, editsOfThree] = gesture ([&] { host.click (hueTrackX, hueMiddleY, 4, {}, 3); });
        EXPECT_NEAR (afterThree, before + 0.03f, 0.001f);
        EXPECT_EQ (editsOfThree, 3);

        const auto [afterFine, editsOfFine] = gesture ([&] { host.click (hueTrackX, hueMiddleY, 5, { XK_Shift_L }, 10); });
        EXPECT_NEAR (afterFine, afterThree - 0.01f, 0.001f);
        EXPECT_EQ (editsOfFine, 1);
    }

    TEST_F (Gestures, CtrlClickAndDoubleClickReturnTheDefault)
    {
        gesture ([&] { host.drag (hueTrackX, hueTrackLowerY, hueTrackUpperY); });
        ASSERT_GT (host.hostValue ("hue"), defaultHue + 0.2f);

        const auto [afterCtrlClick, ctrlEdits] = gesture ([&] { host.click (hueTrackX, hueTrackUpperY, 1, { XK_Control_L }); });
        EXPECT_FLOAT_EQ (afterCtrlClick, defaultHue);
        EXPECT_EQ (ctrlEdits, 1);

        gesture ([&] { host.drag (hueTrackX, hueTrackLowerY, hueTrackUpperY); });
        const auto [afterDoubleClick, doubleEdits] = gesture ([&] { host.click (hueTrackX, hueTrackUpperY, 1, {}, 2); });
        EXPECT_FLOAT_EQ (afterDoubleClick, defaultHue);
        EXPECT_GE (doubleEdits, 1) << "each press an edit of its own, every one ended";
    }

    TEST_F (Gestures, AShiftDragMovesATenthAsFar)
    {
        constexpr int fromY = 280, toY = 250;
        constexpr auto pastADoubleClick = 600ms;
        const auto [atPress, pressEdits] = gesture ([&] { host.click (hueTrackX, fromY); });
        host.idleFor (pastADoubleClick);
        const auto [afterPlain, plainEdits] = gesture ([&] { host.drag (hueTrackX, fromY, toY); });
        gesture ([&] { host.click (hueTrackX, fromY); });
        host.idleFor (pastADoubleClick);
        const auto [afterFine, fineEdits] = gesture ([&] { host.dragHolding ({ XK_Shift_L }, hueTrackX, fromY, toY); });

        const float plainMove = afterPlain - atPress, fineMove = afterFine - atPress;
        ASSERT_GT (plainMove, 0.3f);
        EXPECT_NEAR (fineMove, plainMove / 10.0f, 0.015f);
        EXPECT_EQ (pressEdits, 1);
        EXPECT_EQ (plainEdits, 1);
        EXPECT_EQ (fineEdits, 1);
    }

    TEST_F (Gestures, TabGivesTheControlsTheKeyboardAndTheKeysStepAsOneEditEach)
    {
        // Keys go to the window under the pointer; until Tab nothing in it takes them.
        host.moveTo (300, 100);
        const auto [afterUpUntabbed, untabbedEdits] = gesture ([&] { host.type (XK_Up); });
        EXPECT_FLOAT_EQ (afterUpUntabbed, defaultHue);
        EXPECT_EQ (untabbedEdits, 0);

        host.type (XK_Tab);   // the style list
        host.type (XK_Tab);   // Hue

        const struct { KeySym key; bool shift; float expected; } keys[] {
            { XK_Up, false, defaultHue + 0.01f }, { XK_End, false, 1.0f }, { XK_Home, false, 0.0f },
            { XK_Right, false, 0.01f }, { XK_Delete, false, defaultHue },
        };

        for (const auto& k : keys)
        {
            const auto [after, edits] = gesture ([&] { host.type (k.key, k.shift); });
            EXPECT_NEAR (after, k.expected, 0.001f) << XKeysymToString (k.key);
            EXPECT_EQ (edits, 1) << XKeysymToString (k.key);
        }

        // Escape hands the keyboard back.
        host.type (XK_Escape);
        const auto [afterEscape, escapedEdits] = gesture ([&] { host.type (XK_Up); });
        EXPECT_FLOAT_EQ (afterEscape, defaultHue);
        EXPECT_EQ (escapedEdits, 0);
    }

    //==============================================================================
    struct SizeCase
    {
        const char* name;
        float scaleFactor;        // the host's ui:scaleFactor; 0: none passed
        const char* gdkScale;     // the desktop's GDK_SCALE; nullptr: not set
        const char* zoom;         // the user's zoom preference
        int toldWidth, toldHeight;         // ui:resize, in the host's units
        unsigned int xWidth, xHeight;      // the X window, in pixels
    };

    void PrintTo (const SizeCase& c, std::ostream* os) { *os << c.name; }

    class WindowSize : public ::testing::TestWithParam<SizeCase> {};

    TEST_P (WindowSize, IsTheDesignedLayoutAtTheHostsScaleTimesTheZoom)
    {
        const auto& c = GetParam();
        const char* configHome = std::getenv ("XDG_CONFIG_HOME");
        ASSERT_TRUE (settingsKeptApart && configHome != nullptr);
        const std::string folder = std::string (configHome) + "/ORVANT";
        std::system (("mkdir -p '" + folder + "'").c_str());
        const std::string settings = folder + "/settings.xml";

        if (FILE* file = std::fopen (settings.c_str(), "w"))
        {
            std::fprintf (file, "<ORVANTSettings zoom=\"%s\"/>\n", c.zoom);
            std::fclose (file);
        }

        if (c.gdkScale != nullptr)
            setenv ("GDK_SCALE", c.gdkScale, 1);

        UiHost host;
        ASSERT_TRUE (host.start());
        const bool opened = host.openWindow (c.scaleFactor);
        host.idleFor (300ms);
        const auto xSize = host.windowSize();
        host.closeWindow();
        unsetenv ("GDK_SCALE");
        std::remove (settings.c_str());

        ASSERT_TRUE (opened);
        ASSERT_FALSE (host.sizesTold.empty()) << "the host was never told the size";
        EXPECT_EQ (host.sizesTold.back(), std::make_pair (c.toldWidth, c.toldHeight));
        EXPECT_EQ (xSize, std::make_pair (c.xWidth, c.xHeight));
    }

    INSTANTIATE_TEST_SUITE_P (Scales, WindowSize, ::testing::Values (
        SizeCase { "noScale100", 0.0f, nullptr, "1", 413, 434, 413, 434 },
        SizeCase { "noScale125", 0.0f, nullptr, "1.25", 517, 543, 517, 543 },
        SizeCase { "noScale150", 0.0f, nullptr, "1.5", 620, 651, 620, 651 },
        SizeCase { "noScale200", 0.0f, nullptr, "2", 826, 868, 826, 868 },
        SizeCase { "hostScale2At100", 2.0f, nullptr, "1", 413, 434, 826, 868 },
        SizeCase { "hostScale2At150", 2.0f, nullptr, "1.5", 620, 651, 1240, 1302 },
        SizeCase { "hostScale2At200", 2.0f, nullptr, "2", 826, 868, 1652, 1736 },
        SizeCase { "gdkScale2At100", 0.0f, "2", "1", 413, 434, 826, 868 },
        SizeCase { "gdkScale2At125", 0.0f, "2", "1.25", 517, 543, 1034, 1086 }),   // rounded up, never cropped
        [] (const auto& testInfo) { return std::string (testInfo.param.name); });
}
