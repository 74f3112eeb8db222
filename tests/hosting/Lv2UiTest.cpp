// The LV2 plug-in's window in a host of our own on Debian's lilv and a real X server (run under
// xvfb-run): the plug-in instantiated and run, its window embedded in a host window, the host's
// idle calls driving it, and a user's drag made with the X server's test extension. What the user
// does in the window must reach the host as port writes, which the host then hands to the plug-in.
#include <gtest/gtest.h>

// The LV2 and X headers are C: their macros and casts trip our C++ warnings.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wparentheses"
#pragma GCC diagnostic ignored "-Wzero-as-null-pointer-constant"
#pragma GCC diagnostic ignored "-Wcast-align"
#pragma GCC diagnostic ignored "-Wold-style-cast"
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>
#pragma GCC diagnostic pop

#include <dlfcn.h>

#include <array>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr uint32_t blockSize = 256;
    const std::string pluginUri { "urn:zantori-audio:orvant" }, uiUri { "urn:zantori-audio:orvant:UI" };

    // Where the Hue slider's track runs in the 413 x 434 window, from its top (the brightest hue).
    constexpr int hueTrackX = 140, hueTrackUpperY = 235, hueTrackLowerY = 290;

    /** The plug-in and its window in one host: what the window wrote, and which controls it held. */
    class UiHost
    {
    public:
        UiHost()
        {
            world = lilv_world_new();
            LilvNode* bundle = lilv_new_file_uri (world, nullptr, (std::string (ORVANT_LV2_BUNDLE) + "/").c_str());
            lilv_world_load_bundle (world, bundle);
            lilv_node_free (bundle);

            LilvNode* uri = lilv_new_uri (world, pluginUri.c_str());
            plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
            lilv_node_free (uri);
        }

        ~UiHost()
        {
            if (uiHandle != nullptr)
                uiDescriptor->cleanup (uiHandle);

            if (instance != nullptr)
            {
                lilv_instance_deactivate (instance);
                lilv_instance_free (instance);
            }

            if (uiLibrary != nullptr)
                dlclose (uiLibrary);

            if (display != nullptr)
            {
                XDestroyWindow (display, parent);
                XCloseDisplay (display);
            }

            lilv_world_free (world);
        }

        bool start()
        {
            // As hosts do: Xlib's default handler ends the process at the first error, and a bare X
            // server without a window manager lacks atoms that toolkits set.
            XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
            display = XOpenDisplay (nullptr);

            if (plugin == nullptr || display == nullptr)
                return false;

            instance = lilv_plugin_instantiate (plugin, sampleRate, features.data());

            if (instance == nullptr)
                return false;

            for (auto& channel : audio)
                channel.assign (blockSize, 0.0f);

            for (uint32_t index = 0; index < lilv_plugin_get_num_ports (plugin); ++index)
            {
                const auto* port = lilv_plugin_get_port_by_index (plugin, index);
                symbols[index] = lilv_node_as_string (lilv_port_get_symbol (plugin, port));

                if (index < audio.size())
                {
                    lilv_instance_connect_port (instance, index, audio[index].data());
                    continue;
                }

                LilvNode* defaultValue = nullptr;
                lilv_port_get_range (plugin, port, &defaultValue, nullptr, nullptr);
                controls[index] = defaultValue != nullptr ? lilv_node_as_float (defaultValue) : 0.0f;
                lilv_node_free (defaultValue);
                lilv_instance_connect_port (instance, index, &controls[index]);
            }

            lilv_instance_activate (instance);
            return openWindow();
        }

        /** The host's loop for a while: audio blocks, the window's idle calls and X's events. */
        void runFor (int milliseconds)
        {
            const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (milliseconds);

            while (std::chrono::steady_clock::now() < end)
            {
                lilv_instance_run (instance, blockSize);
                idle->idle (uiHandle);
                XSync (display, False);
                std::this_thread::sleep_for (std::chrono::milliseconds (5));
            }
        }

        /** A left-button drag in the window, as the X server gets it from a mouse. */
        void drag (int x, int fromY, int toY)
        {
            XTestFakeMotionEvent (display, -1, x, fromY, CurrentTime);
            runFor (100);
            XTestFakeButtonEvent (display, 1, True, CurrentTime);
            runFor (100);

            for (int step = 1; step <= 10; ++step)
            {
                XTestFakeMotionEvent (display, -1, x, fromY + (toY - fromY) * step / 10, CurrentTime);
                runFor (30);
            }

            XTestFakeButtonEvent (display, 1, False, CurrentTime);
            runFor (200);
        }

        float control (const std::string& symbol) const { return controls.at (indexOf (symbol)); }
        uint32_t indexOf (const std::string& symbol) const
        {
            for (const auto& [index, s] : symbols)
                if (s == symbol)
                    return index;
            return 0;
        }

        struct Write
        {
            std::string symbol;
            float value;
        };

        std::vector<Write> writes;
        std::vector<std::pair<std::string, bool>> grabs;
        std::map<uint32_t, std::string> symbols;

    private:
        bool openWindow()
        {
            parent = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 413, 434, 0, 0, 0);
            XMapWindow (display, parent);
            XSync (display, False);

            LilvUIs* uis = lilv_plugin_get_uis (plugin);
            const LilvUI* ui = nullptr;
            LILV_FOREACH (uis, i, uis)
                if (std::string (lilv_node_as_uri (lilv_ui_get_uri (lilv_uis_get (uis, i)))) == uiUri)
                    ui = lilv_uis_get (uis, i);

            if (ui == nullptr)
                return false;

            char* path = lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_binary_uri (ui)), nullptr);
            uiLibrary = dlopen (path, RTLD_NOW);
            lilv_free (path);
            lilv_uis_free (uis);

            const auto descriptorFunction = reinterpret_cast<LV2UI_DescriptorFunction> (dlsym (uiLibrary, "lv2ui_descriptor"));

            for (uint32_t i = 0; descriptorFunction != nullptr && (uiDescriptor = descriptorFunction (i)) != nullptr; ++i)
                if (uiUri == uiDescriptor->URI)
                    break;

            if (uiDescriptor == nullptr)
                return false;

            const LV2_Feature instanceAccess { LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle (instance) };
            const LV2_Feature parentWindow { LV2_UI__parent, reinterpret_cast<void*> (parent) };
            const LV2_Feature touchFeature { LV2_UI__touch, &touch };
            const LV2_Feature* uiFeatures[] { &mapEntry, &instanceAccess, &parentWindow, &touchFeature, nullptr };

            LV2UI_Widget widget = nullptr;
            uiHandle = uiDescriptor->instantiate (uiDescriptor, pluginUri.c_str(), ORVANT_LV2_BUNDLE, &UiHost::writePort, this,
                                                  &widget, uiFeatures);
            idle = uiHandle != nullptr ? static_cast<const LV2UI_Idle_Interface*> (uiDescriptor->extension_data (LV2_UI__idleInterface))
                                       : nullptr;

            // As hosts do: the window hears every control port's value at first.
            for (auto& [index, value] : controls)
                if (uiHandle != nullptr)
                    uiDescriptor->port_event (uiHandle, index, sizeof (float), 0, &value);

            return uiHandle != nullptr && idle != nullptr;
        }

        static void writePort (LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t protocol, const void* buffer)
        {
            auto& host = *static_cast<UiHost*> (controller);

            if (protocol != 0 || size != sizeof (float) || host.controls.count (port) == 0)
                return;

            const float value = *static_cast<const float*> (buffer);
            host.controls[port] = value;
            host.writes.push_back ({ host.symbols[port], value });
        }

        LV2_URID map (const char* uri)
        {
            const auto found = uridByUri.find (uri);
            if (found != uridByUri.end())
                return found->second;
            uris.push_back (uri);
            return uridByUri[uri] = static_cast<LV2_URID> (uris.size());
        }

        LilvWorld* world = nullptr;
        const LilvPlugin* plugin = nullptr;
        LilvInstance* instance = nullptr;
        Display* display = nullptr;
        Window parent = 0;
        void* uiLibrary = nullptr;
        const LV2UI_Descriptor* uiDescriptor = nullptr;
        LV2UI_Handle uiHandle = nullptr;
        const LV2UI_Idle_Interface* idle = nullptr;

        std::array<std::vector<float>, 4> audio;
        std::map<uint32_t, float> controls;

        std::vector<std::string> uris;
        std::map<std::string, LV2_URID> uridByUri;
        LV2_URID_Map mapFeature { this, [] (LV2_URID_Map_Handle h, const char* uri) { return static_cast<UiHost*> (h)->map (uri); } };
        LV2UI_Touch touch { this, [] (LV2UI_Feature_Handle h, uint32_t port, bool grabbed)
        {
            auto& host = *static_cast<UiHost*> (h);
            host.grabs.emplace_back (host.symbols[port], grabbed);
        } };

        const int32_t maxBlock = static_cast<int32_t> (blockSize);
        const std::vector<LV2_Options_Option> options {
            { LV2_OPTIONS_INSTANCE, 0, map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), map (LV2_ATOM__Int), &maxBlock },
            { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr } };
        const LV2_Feature mapEntry { LV2_URID__map, &mapFeature };
        const LV2_Feature optionsEntry { LV2_OPTIONS__options, const_cast<LV2_Options_Option*> (options.data()) };
        const std::vector<const LV2_Feature*> features { &mapEntry, &optionsEntry, nullptr };
    };

    TEST (Lv2Window, ADragReachesTheHostAsPortWritesWithTheControlHeld)
    {
        UiHost host;
        ASSERT_TRUE (host.start()) << "the plug-in or its window did not start (is there a display?)";
        host.runFor (1000);   // the window's opening rise
        ASSERT_TRUE (host.writes.empty()) << "opening the window wrote " << host.writes.front().symbol;

        const float before = host.control ("hue");
        host.drag (hueTrackX, hueTrackLowerY, hueTrackUpperY);

        ASSERT_FALSE (host.writes.empty()) << "the drag reached no port";
        for (const auto& write : host.writes)
            EXPECT_EQ (write.symbol, "hue");

        EXPECT_GT (host.control ("hue"), before + 0.1f) << "dragged up: a brighter hue";
        EXPECT_EQ (host.writes.back().value, host.control ("hue"));

        // The host knew the control was held while it moved (touch automation).
        ASSERT_GE (host.grabs.size(), 2u);
        EXPECT_EQ (host.grabs.front(), std::make_pair (std::string ("hue"), true));
        EXPECT_EQ (host.grabs.back(), std::make_pair (std::string ("hue"), false));
    }
}
