// The LV2 plug-in's window in a host of our own on Debian's lilv and a real X server (run under
// xvfb-run), threaded as hosts are: the plug-in runs on a host audio thread, the window on the host's
// user-interface thread, driven by its idle calls, and the two meet only in the host's port values
// (the window's writes go to the audio thread through the host, as jalv passes them). A user's drag
// is made with the X server's test extension. No JUCE on the host's side, as in most LV2 hosts.
#include "helpers/Lv2TestHost.h"

#include <gtest/gtest.h>

// The LV2 and X headers are C: their macros and casts trip our C++ warnings.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wparentheses"
#pragma GCC diagnostic ignored "-Wzero-as-null-pointer-constant"
#pragma GCC diagnostic ignored "-Wcast-align"
#pragma GCC diagnostic ignored "-Wold-style-cast"
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <lv2/atom/atom.h>
#include <lv2/options/options.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>
#pragma GCC diagnostic pop

#include <dlfcn.h>

#include <atomic>
#include <cmath>
#include <chrono>
#include <functional>
#include <map>
#include <random>
#include <tuple>
#include <string>
#include <thread>
#include <vector>

namespace
{
    using namespace std::chrono_literals;

    constexpr uint32_t blockSize = 256;
    constexpr auto blockPeriod = 5ms;   // the host's audio thread, roughly in real time
    constexpr size_t maxPorts = 16;

    // The user's own settings (their window zoom) stay out of the tests, and the tests' out of theirs.
    const bool settingsKeptApart = []
    {
        char folder[] = "/tmp/orvant-lv2-ui-tests-XXXXXX";
        return mkdtemp (folder) != nullptr && setenv ("XDG_CONFIG_HOME", folder, 1) == 0;
    }();

    // Where the Hue slider's track runs in the 413 x 434 window, from its top (the brightest hue).
    constexpr int hueTrackX = 140, hueTrackUpperY = 235, hueTrackLowerY = 290;

    /** The plug-in, its window and the host between them. */
    class UiHost
    {
    public:
        UiHost() : world (ORVANT_LV2_BUNDLE, static_cast<int32_t> (blockSize)) {}

        ~UiHost()
        {
            stopAudio();
            closeWindow();

            if (instance != nullptr)
                world.free (*instance);

            if (uiLibrary != nullptr)
                dlclose (uiLibrary);

            if (display != nullptr)
            {
                XDestroyWindow (display, parent);
                XCloseDisplay (display);
            }
        }

        /** The plug-in instantiated (and activated, unless told otherwise), and the host's window. */
        bool start (bool activate = true)
        {
            // As hosts do: Xlib's default handler ends the process at the first error, and a bare X
            // server without a window manager lacks atoms that toolkits set.
            XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
            // An X server started without -noreset refuses connections for a moment while it
            // resets after its last client (the previous test's) has gone.
            for (int attempt = 0; attempt < 40 && (display = XOpenDisplay (nullptr)) == nullptr; ++attempt)
                std::this_thread::sleep_for (50ms);

            if (display == nullptr)
                return fail (std::string ("no X display at ") + (std::getenv ("DISPLAY") != nullptr ? std::getenv ("DISPLAY") : "(none)"));
            if ((instance = world.instantiate (activate)) == nullptr)
                return fail ("the plug-in did not instantiate");
            if (! loadUi())
                return fail ("the window's library did not load");

            for (const auto& [index, value] : instance->controls)
                hostValues[index].store (value);

            parent = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 413, 434, 0, 0, 0);
            XMapWindow (display, parent);
            // The keyboard goes where the pointer is, as a window manager gives a host's window the
            // focus: a window an earlier test focused and closed leaves the X server's focus on none.
            XSetInputFocus (display, PointerRoot, RevertToPointerRoot, CurrentTime);
            XSync (display, False);
            return true;
        }

        std::string whyNotStarted;

        //==========================================================================
        // The host's audio side.

        /** The host's audio thread: each block, `everyBlock` may move the host's values first. */
        void startAudio (std::function<void (uint32_t block)> everyBlock = {})
        {
            audioRunning = true;
            audio = std::thread ([this, everyBlock]
            {
                for (uint32_t block = 0; audioRunning.load(); ++block)
                {
                    if (everyBlock)
                        everyBlock (block);

                    runBlock();
                    blocksRun.fetch_add (1);
                    std::this_thread::sleep_for (blockPeriod);
                }
            });
        }

        void stopAudio()
        {
            audioRunning = false;

            if (audio.joinable())
                audio.join();
        }

        /** One block on the calling thread, with the host's values in the plug-in's ports. */
        void runBlock()
        {
            for (auto& [index, value] : instance->controls)
                value = hostValues[index].load();

            Lv2TestHost::World::run (*instance, blockSize);
        }

        void setActive (bool active)
        {
            if (active)
                lilv_instance_activate (instance->lilv);
            else
                lilv_instance_deactivate (instance->lilv);

            instance->active = active;
        }

        /** The plug-in restored from a project saved before its parameters were ports: the state
            holds `project`, the host has no port values and leaves the ports at their defaults. */
        bool restoreProjectWithoutPortValues (const Lv2TestHost::Values& project)
        {
            auto* source = world.instantiate();

            if (source == nullptr)
                return false;

            world.set (*source, project);
            Lv2TestHost::World::run (*source, blockSize);
            LilvState* state = world.saveState (*source, false);
            world.free (*source);

            if (state == nullptr)
                return false;

            world.restoreState (*instance, state, false);
            lilv_state_free (state);
            return true;
        }

        /** A value the host sets itself (automation, its own control, a command line). */
        void setHostValue (const std::string& symbol, float value) { hostValues[world.indexOf (symbol)].store (value); }
        float hostValue (const std::string& symbol) { return hostValues[world.indexOf (symbol)].load(); }
        uint32_t indexOf (const std::string& symbol) const { return world.indexOf (symbol); }
        int blocks() const { return blocksRun.load(); }

        /** The values the plug-in itself runs (saved as the host saves it; the audio must be stopped). */
        Lv2TestHost::Values pluginValues() { return world.valuesInPluginState (*instance); }

        //==========================================================================
        // The host's user-interface side (the test's own thread).

        /** The window, told the host's scale for it where the host passes one (`ui:scaleFactor`). */
        bool openWindow (float scaleFactor = 0.0f)
        {
            const LV2_Feature instanceAccess { LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle (instance->lilv) };
            const LV2_Feature parentWindow { LV2_UI__parent, reinterpret_cast<void*> (parent) };
            const LV2_Feature touchFeature { LV2_UI__touch, &touch };
            const LV2_Feature resizeFeature { LV2_UI__resize, &resize };
            auto* map = world.map();
            const LV2_Options_Option options[] {
                { LV2_OPTIONS_INSTANCE, 0, map->map (map->handle, LV2_UI__scaleFactor), sizeof (float),
                  map->map (map->handle, LV2_ATOM__Float), &scaleFactor },
                { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
            };
            const LV2_Feature optionsFeature { LV2_OPTIONS__options, const_cast<LV2_Options_Option*> (scaleFactor > 0.0f ? options : options + 1) };
            const LV2_Feature* uiFeatures[] { world.mapFeatureEntry(), &instanceAccess, &parentWindow, &touchFeature,
                                              &resizeFeature, &optionsFeature, nullptr };

            widget = nullptr;
            uiHandle = uiDescriptor->instantiate (uiDescriptor, Lv2TestHost::pluginUri.c_str(), ORVANT_LV2_BUNDLE,
                                                  &UiHost::writePort, this, &widget, uiFeatures);

            if (uiHandle == nullptr)
                return false;

            // As hosts do: the window hears every control port's value at first.
            toldWindow.clear();
            tellWindowOfHostMoves();
            return true;
        }

        void closeWindow()
        {
            if (uiHandle != nullptr)
                uiDescriptor->cleanup (uiHandle);

            uiHandle = nullptr;
        }

        /** The host's user-interface loop for a while: the window's idle calls, X's events, and the
            host's moves passed on to the window. */
        void idleFor (std::chrono::milliseconds duration)
        {
            const auto end = std::chrono::steady_clock::now() + duration;

            do
            {
                idleOnce();
                std::this_thread::sleep_for (5ms);
            }
            while (std::chrono::steady_clock::now() < end);
        }

        void idleOnce()
        {
            if (uiHandle != nullptr)
                idle->idle (uiHandle);

            XSync (display, False);
            tellWindowOfHostMoves();
        }

        /** A left-button drag in the window, as the X server gets it from a mouse. */
        void drag (int x, int fromY, int toY, int steps = 10, std::chrono::milliseconds perStep = 30ms)
        {
            XTestFakeMotionEvent (display, -1, x, fromY, CurrentTime);
            idleFor (perStep);
            XTestFakeButtonEvent (display, 1, True, CurrentTime);
            idleFor (perStep);

            for (int step = 1; step <= steps; ++step)
            {
                XTestFakeMotionEvent (display, -1, x, fromY + (toY - fromY) * step / steps, CurrentTime);
                idleFor (perStep);
            }

            XTestFakeButtonEvent (display, 1, False, CurrentTime);
            idleFor (perStep);
        }

        /** Keys pressed (or let go) as a keyboard would. */
        void press (const std::vector<KeySym>& keys, bool down)
        {
            for (auto key : keys)
                XTestFakeKeyEvent (display, XKeysymToKeycode (display, key), down ? True : False, CurrentTime);
        }

        void moveTo (int x, int y)
        {
            XTestFakeMotionEvent (display, -1, x, y, CurrentTime);
            idleFor (30ms);
        }

        /** Button presses (1 left, 3 right, 4 and 5 the wheel) at a point, with keys held. */
        void click (int x, int y, unsigned int button = 1, std::vector<KeySym> held = {}, int times = 1)
        {
            XTestFakeMotionEvent (display, -1, x, y, CurrentTime);
            idleFor (30ms);

            press (held, true);

            for (int i = 0; i < times; ++i)
            {
                XTestFakeButtonEvent (display, button, True, CurrentTime);
                XTestFakeButtonEvent (display, button, False, CurrentTime);
                idleFor (button >= 4 ? 10ms : 60ms);
            }

            press (held, false);

            idleFor (60ms);
        }

        /** A drag as `drag` makes it, with keys held from the press on. */
        void dragHolding (std::vector<KeySym> held, int x, int fromY, int toY)
        {
            XTestFakeMotionEvent (display, -1, x, fromY, CurrentTime);
            idleFor (30ms);

            press (held, true);

            drag (x, fromY, toY);

            press (held, false);

            idleFor (60ms);
        }

        /** A key typed with the pointer over the window (the keyboard goes where the pointer is). */
        void type (KeySym key, bool shift = false)
        {
            const std::vector<KeySym> held = shift ? std::vector<KeySym> { XK_Shift_L } : std::vector<KeySym> {};
            press (held, true);
            press ({ key }, true);
            press ({ key }, false);
            press (held, false);

            idleFor (60ms);
        }

        bool windowIsViewable()
        {
            XWindowAttributes attributes {};
            return widget != nullptr && XGetWindowAttributes (display, reinterpret_cast<Window> (widget), &attributes) != 0
                   && attributes.map_state == IsViewable;
        }

        /** The plug-in's window as the X server has it. */
        std::pair<unsigned int, unsigned int> windowSize()
        {
            Window root = 0;
            int x = 0, y = 0;
            unsigned int width = 0, height = 0, border = 0, depth = 0;
            XGetGeometry (display, reinterpret_cast<Window> (widget), &root, &x, &y, &width, &height, &border, &depth);
            return { width, height };
        }

        struct Write
        {
            std::string symbol;
            float value;
        };

        std::vector<std::pair<int, int>> sizesTold;   // what the window asked the host for (ui:resize)

        std::vector<Write> writes;                            // what the window wrote to the host
        std::vector<std::pair<std::string, bool>> grabs;      // the controls it said the user held
        std::function<void()> onGrab;                         // the host's own work in its touch callback

    private:
        bool fail (std::string why)
        {
            whyNotStarted = std::move (why);
            return false;
        }

        bool loadUi()
        {
            LilvUIs* uis = lilv_plugin_get_uis (world.plugin());
            const LilvUI* ui = nullptr;
            LILV_FOREACH (uis, i, uis)
                if (std::string (lilv_node_as_uri (lilv_ui_get_uri (lilv_uis_get (uis, i)))) == Lv2TestHost::uiUri)
                    ui = lilv_uis_get (uis, i);

            if (ui != nullptr)
            {
                char* path = lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_binary_uri (ui)), nullptr);
                uiLibrary = dlopen (path, RTLD_NOW);
                lilv_free (path);
            }

            lilv_uis_free (uis);
            const auto descriptorFunction = uiLibrary != nullptr
                ? reinterpret_cast<LV2UI_DescriptorFunction> (dlsym (uiLibrary, "lv2ui_descriptor")) : nullptr;

            for (uint32_t i = 0; descriptorFunction != nullptr && (uiDescriptor = descriptorFunction (i)) != nullptr; ++i)
                if (Lv2TestHost::uiUri == uiDescriptor->URI)
                    break;

            idle = uiDescriptor != nullptr ? static_cast<const LV2UI_Idle_Interface*> (uiDescriptor->extension_data (LV2_UI__idleInterface))
                                           : nullptr;
            return uiDescriptor != nullptr && idle != nullptr;
        }

        void tellWindowOfHostMoves()
        {
            if (uiHandle == nullptr)
                return;

            for (const auto& entry : instance->controls)
            {
                const auto index = entry.first;
                const float value = hostValues[index].load();
                const auto told = toldWindow.find (index);

                if (told == toldWindow.end() || told->second != value)
                {
                    toldWindow[index] = value;
                    uiDescriptor->port_event (uiHandle, index, sizeof (float), 0, &value);
                }
            }
        }

        static void writePort (LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t protocol, const void* buffer)
        {
            auto& host = *static_cast<UiHost*> (controller);

            if (protocol != 0 || size != sizeof (float) || host.instance->controls.count (port) == 0)
                return;

            const float value = *static_cast<const float*> (buffer);
            host.hostValues[port].store (value);
            host.toldWindow[port] = value;
            host.writes.push_back ({ host.world.symbolOf (port), value });
        }

        Lv2TestHost::World world;
        Lv2TestHost::Instance* instance = nullptr;
        std::array<std::atomic<float>, maxPorts> hostValues {};   // the host's own record of each port
        std::map<uint32_t, float> toldWindow;

        std::thread audio;
        std::atomic<bool> audioRunning { false };
        std::atomic<int> blocksRun { 0 };

        Display* display = nullptr;
        Window parent = 0;
        void* uiLibrary = nullptr;
        const LV2UI_Descriptor* uiDescriptor = nullptr;
        LV2UI_Handle uiHandle = nullptr;
        LV2UI_Widget widget = nullptr;
        const LV2UI_Idle_Interface* idle = nullptr;

        LV2UI_Resize resize { this, [] (LV2UI_Feature_Handle h, int width, int height)
        {
            static_cast<UiHost*> (h)->sizesTold.emplace_back (width, height);
            return 0;
        } };

        LV2UI_Touch touch { this, [] (LV2UI_Feature_Handle h, uint32_t port, bool grabbed)
        {
            auto& host = *static_cast<UiHost*> (h);
            host.grabs.emplace_back (host.world.symbolOf (port), grabbed);

            if (host.onGrab)
                host.onGrab();
        } };
    };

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
        UiHost host;
        ASSERT_TRUE (host.start());
        host.startAudio ([&host] (uint32_t block) { host.setHostValue ("hue", (block % 100) / 100.0f); });
        ASSERT_TRUE (host.openWindow());
        host.idleFor (500ms);

        constexpr auto held = 1500ms;
        int blocksWhileHeld = -1;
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
        SizeCase { "hostScale2At150", 2.0f, nullptr, "1.5", 620, 651, 1239, 1302 },
        SizeCase { "hostScale2At200", 2.0f, nullptr, "2", 826, 868, 1652, 1736 },
        SizeCase { "gdkScale2At100", 0.0f, "2", "1", 413, 434, 826, 868 },
        SizeCase { "gdkScale2At125", 0.0f, "2", "1.25", 517, 543, 1033, 1085 }),   // rounded up, never cropped
        [] (const auto& testInfo) { return std::string (testInfo.param.name); });
}
