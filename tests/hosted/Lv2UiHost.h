#pragma once

// The LV2 window tests' host: the plug-in on a host audio thread, its window on the host's
// user-interface thread driven by idle calls, the two meeting only in the host's port values, and
// the user's hand through the X server's test extension.
#include "support/CHeaders.h"
#include "support/Lv2TestHost.h"

#include <gtest/gtest.h>

ORVANT_BEGIN_C_HEADERS
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <lv2/atom/atom.h>
#include <lv2/options/options.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>
ORVANT_END_C_HEADERS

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

            // The host's toolkit lays its window out in units of the desktop's scale, as GTK does.
            const char* gdkScale = std::getenv ("GDK_SCALE");
            pixelsPerHostUnit = scaleFactor > 0.0f ? scaleFactor : gdkScale != nullptr ? std::strtof (gdkScale, nullptr) : 1.0f;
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
        float pixelsPerHostUnit = 1.0f;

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

        // Told a size, the host makes its window that large, as hosts do.
        LV2UI_Resize resize { this, [] (LV2UI_Feature_Handle h, int width, int height)
        {
            auto& host = *static_cast<UiHost*> (h);
            host.sizesTold.emplace_back (width, height);
            const auto inPixels = [&host] (int length) { return static_cast<unsigned int> (std::lround (static_cast<float> (length) * host.pixelsPerHostUnit)); };
            XResizeWindow (host.display, host.parent, inPixels (width), inPixels (height));
            XSync (host.display, False);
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
}
