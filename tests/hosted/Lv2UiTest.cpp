// The LV2 plug-in's window in a host of our own on Debian's lilv and a real X server (run under
// xvfb-run), threaded as hosts are: the plug-in runs on a host audio thread, the window on the host's
// user-interface thread, driven by its idle calls, and the two meet only in the host's port values
// (the window's writes go to the audio thread through the host, as jalv passes them). A user's drag
// is made with the X server's test extension. No JUCE on the host's side, as in most LV2 hosts.
#include "Lv2UiHost.h"

namespace
{
    TEST (Lv2Window, ADragReachesThePluginThroughTheHostWithTheControlHeld)
    {
        UiHost host;
        ASSERT_TRUE (host.start()) << "the plug-in or its window did not start (is there a display?)";
        host.startAudio();
        ASSERT_TRUE (host.openWindow());
        host.idleFor (1000ms);   // the window's opening rise
        ASSERT_TRUE (host.writes.empty()) << "opening the window wrote " << host.writes.front().symbol;

        const float before = host.hostValue ("hue");
        host.drag (hueTrackX, hueTrackLowerY, hueTrackUpperY);
        host.idleFor (200ms);
        host.stopAudio();

        ASSERT_FALSE (host.writes.empty()) << "the drag reached no port";
        for (const auto& write : host.writes)
            EXPECT_EQ (write.symbol, "hue");

        EXPECT_GT (host.hostValue ("hue"), before + 0.1f) << "dragged up: a brighter hue";
        EXPECT_EQ (host.writes.back().value, host.hostValue ("hue"));
        EXPECT_FLOAT_EQ (host.pluginValues().at ("hue"), host.hostValue ("hue")) << "the plug-in runs what the host holds";

        // The host knew the control was held while it moved (touch automation).
        ASSERT_GE (host.grabs.size(), 2u);
        EXPECT_EQ (host.grabs.front(), std::make_pair (std::string ("hue"), true));
        EXPECT_EQ (host.grabs.back(), std::make_pair (std::string ("hue"), false));
    }

    // The host's audio thread never waits for its user-interface thread, even while that thread is
    // held up in one of the host's own callbacks in the middle of the user's gesture, and the host
    // moves the very control the user holds.
    TEST (Lv2Window, TheAudioThreadRunsOnWhileTheHostsWindowThreadIsHeld)
    {
        // Outlives the host: a window that closes while the control is still held lets it go,
        // which calls the host's touch callback below once more.
        int blocksWhileHeld = -1;
        UiHost host;
        ASSERT_TRUE (host.start());
        host.startAudio ([&host] (uint32_t block) { host.setHostValue ("hue", (block % 100) / 100.0f); });
        ASSERT_TRUE (host.openWindow());
        host.idleFor (500ms);

        constexpr auto held = 1500ms;
        host.onGrab = [&]
        {
            if (blocksWhileHeld >= 0)
                return;

            const int before = host.blocks();
            std::this_thread::sleep_for (held);
            blocksWhileHeld = host.blocks() - before;
        };

        host.drag (hueTrackX, hueTrackLowerY, hueTrackUpperY, 3);
        host.stopAudio();

        ASSERT_GE (blocksWhileHeld, 0) << "the window told the host of no gesture";
        // About 300 blocks run in that time when nothing waits; a wait shows as (next to) none.
        EXPECT_GT (blocksWhileHeld, 50) << "the audio thread waited for the window's thread";
    }

    struct HostValueCase
    {
        const char* name;
        bool activeWhileTheHostMovesIt;   // false: a deactivated plug-in (a stopped engine)
        bool ranBeforeTheHostMovedIt;     // false: set before the first block (jalv -c)
    };

    void PrintTo (const HostValueCase& c, std::ostream* os) { *os << c.name; }

    class HostValues : public ::testing::TestWithParam<HostValueCase> {};

    // A value the host set while the plug-in was not running, or before its first block, is the
    // host's: opening the window must not write the plug-in's older value back over it, and the
    // plug-in takes the host's value when it runs.
    TEST_P (HostValues, OpeningTheWindowNeverWritesOverAValueTheHostSet)
    {
        UiHost host;
        ASSERT_TRUE (host.start());

        if (GetParam().ranBeforeTheHostMovedIt)
            for (int i = 0; i < 10; ++i)
                host.runBlock();

        if (! GetParam().activeWhileTheHostMovesIt)
            host.setActive (false);

        host.setHostValue ("mix", 0.3f);
        host.setHostValue ("hue", 0.8f);
        ASSERT_TRUE (host.openWindow());
        host.idleFor (1000ms);
        EXPECT_TRUE (host.writes.empty()) << "the window wrote " << host.writes.front().symbol << " = " << host.writes.front().value;

        if (! GetParam().activeWhileTheHostMovesIt)
            host.setActive (true);

        host.runBlock();
        host.idleFor (200ms);
        EXPECT_TRUE (host.writes.empty());
        const auto values = host.pluginValues();
        EXPECT_FLOAT_EQ (values.at ("mix"), 0.3f);
        EXPECT_FLOAT_EQ (values.at ("hue"), 0.8f);
    }

    INSTANTIATE_TEST_SUITE_P (Hosts, HostValues, ::testing::Values (
        HostValueCase { "deactivatedPluginMovedByTheHost", false, true },
        HostValueCase { "setBeforeTheFirstBlock", true, false }),
        [] (const auto& testInfo) { return std::string (testInfo.param.name); });

    // A project saved before the parameters were ports holds its values only in the plug-in's state,
    // and its host shows the ports' defaults: the window tells the host the plug-in's values, once.
    TEST (Lv2Window, AProjectSavedBeforeThePortsExistedTellsTheHostItsValues)
    {
        const Lv2TestHost::Values project { { "mix", 0.6f }, { "hue", 0.8f }, { "style", 2.0f } };
        UiHost host;
        ASSERT_TRUE (host.start());
        ASSERT_TRUE (host.restoreProjectWithoutPortValues (project));
        host.runBlock();

        ASSERT_TRUE (host.openWindow());
        host.idleFor (1000ms);

        std::map<std::string, float> written;
        for (const auto& write : host.writes)
            written[write.symbol] = write.value;

        for (const auto& [symbol, value] : project)
        {
            EXPECT_FLOAT_EQ (written[symbol], value) << symbol;
            EXPECT_FLOAT_EQ (host.hostValue (symbol), value) << symbol;
        }

        EXPECT_EQ (written.size(), project.size()) << "only the values away from the defaults";
    }

    // The host's audio thread moves every port every block while the window opens and closes and the
    // user drags in it, hundreds of times: no thread may reach a window that is going away, nor data
    // another thread is changing (run under ThreadSanitizer and AddressSanitizer too).
    TEST (Lv2Window, OpensAndClosesHundredsOfTimesWhileTheHostMovesEveryPort)
    {
        constexpr int windows = 200;
        UiHost host;
        ASSERT_TRUE (host.start());

        struct Range
        {
            const char* symbol;
            float minimum, maximum, step;   // the plug-in keeps a value to its parameter's step
        };

        const std::vector<Range> ranges { { "style", 0.0f, 2.0f, 1.0f }, { "depth", 0.0f, 1.0f, 0.01f }, { "hue", 0.0f, 1.0f, 0.01f },
                                          { "expanse", 0.0f, 1.0f, 0.01f }, { "mix", 0.0f, 1.0f, 0.01f },
                                          { "infernoDrive", 1.0f, 10.0f, 0.05f } };
        std::atomic<bool> moving { true };
        host.startAudio ([&] (uint32_t block)
        {
            if (! moving.load())
                return;

            std::minstd_rand random (block + 1);

            for (const auto& range : ranges)
            {
                const float value = std::uniform_real_distribution<float> (range.minimum, range.maximum) (random);
                host.setHostValue (range.symbol, range.step == 1.0f ? std::round (value) : value);
            }
        });

        for (int window = 0; window < windows; ++window)
        {
            ASSERT_TRUE (host.openWindow()) << "window " << window;
            host.idleOnce();

            if (window % 4 == 0)
                host.drag (hueTrackX, hueTrackLowerY, hueTrackUpperY, 2, 0ms);

            host.idleOnce();
            host.closeWindow();
        }

        // Once the host stops moving them (and the window's last writes have given way), the plug-in
        // runs the host's values.
        moving = false;
        host.idleFor (1000ms);
        host.stopAudio();
        host.runBlock();
        const auto values = host.pluginValues();

        for (const auto& range : ranges)
            EXPECT_NEAR (values.at (range.symbol), host.hostValue (range.symbol), range.step / 2.0f) << range.symbol;
    }
}
