#include "PluginProcessor.h"

#include <gtest/gtest.h>

// The LV2 headers are C: their macros and casts trip our C++ warnings.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wparentheses"
#pragma GCC diagnostic ignored "-Wzero-as-null-pointer-constant"
#pragma GCC diagnostic ignored "-Wcast-align"
#include <lilv/lilv.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>
#pragma GCC diagnostic pop

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int32_t blockSize = 512;
    constexpr size_t atomBufferBytes = 16384;
    const std::string pluginUri { "urn:zantori-audio:orvant" };

    using ParameterValues = std::map<std::string, float>;

    /** The values a freshly prepared instance holds, read in-process. */
    ParameterValues freshValues()
    {
        ORVANTAudioProcessor processor;
        processor.prepareToPlay (sampleRate, blockSize);
        ParameterValues values;

        for (auto* parameter : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                values[ranged->getParameterID().toStdString()] = ranged->convertFrom0to1 (ranged->getValue());

        return values;
    }

    /** A minimal LV2 host on Debian's lilv: the built bundle, its audio and atom ports wired, run in blocks. */
    class Lv2Host
    {
    public:
        Lv2Host()
        {
            world.reset (lilv_world_new());
            const auto bundlePath = std::string (ORVANT_LV2_BUNDLE) + "/";
            LilvNode* bundle = lilv_new_file_uri (world.get(), nullptr, bundlePath.c_str());
            lilv_world_load_bundle (world.get(), bundle);
            lilv_node_free (bundle);

            LilvNode* uri = lilv_new_uri (world.get(), pluginUri.c_str());
            plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world.get()), uri);
            lilv_node_free (uri);
        }

        ~Lv2Host()
        {
            for (auto* instance : instances)
            {
                lilv_instance_deactivate (instance);
                lilv_instance_free (instance);
            }
        }

        const LilvPlugin* getPlugin() const { return plugin; }

        LilvInstance* instantiate()
        {
            auto* instance = lilv_plugin_instantiate (plugin, sampleRate, features.data());

            if (instance == nullptr)
                return nullptr;

            instances.push_back (instance);
            connectPorts (instance);
            lilv_instance_activate (instance);
            return instance;
        }

        /** Sends these values as patch:Set messages with the next block. */
        void queueValues (const ParameterValues& values) { queued = values; }

        /** Runs one block and returns the values the plug-in reported on its output port. */
        ParameterValues run (LilvInstance* instance)
        {
            writeInputSequence();
            auto* out = reinterpret_cast<LV2_Atom_Sequence*> (atomOut.data());
            out->atom.type = 0;
            out->atom.size = static_cast<uint32_t> (atomBufferBytes - sizeof (LV2_Atom));
            lilv_instance_run (instance, blockSize);
            return readReportedValues();
        }

        LV2_URID_Map* getMap() { return &mapFeature; }
        LV2_URID_Unmap* getUnmap() { return &unmapFeature; }
        const LV2_Feature* const* getFeatures() const { return features.data(); }

    private:
        LV2_URID map (const char* uri)
        {
            const auto found = uridByUri.find (uri);

            if (found != uridByUri.end())
                return found->second;

            uris.push_back (uri);
            const auto urid = static_cast<LV2_URID> (uris.size());
            uridByUri[uri] = urid;
            return urid;
        }

        const char* unmap (LV2_URID urid) const
        {
            return urid >= 1 && urid <= uris.size() ? uris[urid - 1].c_str() : nullptr;
        }

        void connectPorts (LilvInstance* instance)
        {
            LilvNode* audioClass = lilv_new_uri (world.get(), LV2_CORE__AudioPort);
            LilvNode* inputClass = lilv_new_uri (world.get(), LV2_CORE__InputPort);
            LilvNode* atomClass = lilv_new_uri (world.get(), LV2_ATOM__AtomPort);
            int audioIn = 0, audioOut = 0;

            for (uint32_t index = 0; index < lilv_plugin_get_num_ports (plugin); ++index)
            {
                const auto* port = lilv_plugin_get_port_by_index (plugin, index);
                const bool isInput = lilv_port_is_a (plugin, port, inputClass);

                if (lilv_port_is_a (plugin, port, audioClass))
                    lilv_instance_connect_port (instance, index, isInput ? audio[static_cast<size_t> (audioIn++)].data()
                                                                         : audio[static_cast<size_t> (2 + audioOut++)].data());
                else if (lilv_port_is_a (plugin, port, atomClass))
                    lilv_instance_connect_port (instance, index, isInput ? atomIn.data() : atomOut.data());
                else
                    lilv_instance_connect_port (instance, index, &controls[index]);
            }

            lilv_node_free (audioClass);
            lilv_node_free (inputClass);
            lilv_node_free (atomClass);
        }

        void writeInputSequence()
        {
            LV2_Atom_Forge forge;
            lv2_atom_forge_init (&forge, &mapFeature);
            lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (atomIn.data()), atomBufferBytes);

            LV2_Atom_Forge_Frame sequence;
            lv2_atom_forge_sequence_head (&forge, &sequence, 0);

            for (const auto& [id, value] : queued)
            {
                LV2_Atom_Forge_Frame object;
                lv2_atom_forge_frame_time (&forge, 0);
                lv2_atom_forge_object (&forge, &object, 0, map (LV2_PATCH__Set));
                lv2_atom_forge_key (&forge, map (LV2_PATCH__property));
                lv2_atom_forge_urid (&forge, map ((pluginUri + ":" + id).c_str()));
                lv2_atom_forge_key (&forge, map (LV2_PATCH__value));
                lv2_atom_forge_float (&forge, value);
                lv2_atom_forge_pop (&forge, &object);
            }

            lv2_atom_forge_pop (&forge, &sequence);
            queued.clear();
        }

        ParameterValues readReportedValues()
        {
            ParameterValues reported;
            const auto* sequence = reinterpret_cast<const LV2_Atom_Sequence*> (atomOut.data());
            const auto prefix = pluginUri + ":";

            for (auto* event = lv2_atom_sequence_begin (&sequence->body);
                 ! lv2_atom_sequence_is_end (&sequence->body, sequence->atom.size, event);
                 event = lv2_atom_sequence_next (event))
            {
                if (event->body.type != map (LV2_ATOM__Object))
                    continue;

                const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);

                if (object->body.otype != map (LV2_PATCH__Set))
                    continue;

                const LV2_Atom* property = nullptr;
                const LV2_Atom* value = nullptr;
                lv2_atom_object_get (object, map (LV2_PATCH__property), &property, map (LV2_PATCH__value), &value, 0);

                if (property == nullptr || value == nullptr || value->type != map (LV2_ATOM__Float))
                    continue;

                const std::string uri = unmap (reinterpret_cast<const LV2_Atom_URID*> (property)->body);

                if (uri.rfind (prefix, 0) == 0)
                    reported[uri.substr (prefix.size())] = reinterpret_cast<const LV2_Atom_Float*> (value)->body;
            }

            return reported;
        }

        struct WorldDeleter { void operator() (LilvWorld* w) const { lilv_world_free (w); } };

        std::unique_ptr<LilvWorld, WorldDeleter> world;
        const LilvPlugin* plugin = nullptr;
        std::vector<LilvInstance*> instances;

        std::vector<std::string> uris;
        std::map<std::string, LV2_URID> uridByUri;
        LV2_URID_Map mapFeature { this, [] (LV2_URID_Map_Handle h, const char* uri) { return static_cast<Lv2Host*> (h)->map (uri); } };
        LV2_URID_Unmap unmapFeature { this, [] (LV2_URID_Unmap_Handle h, LV2_URID urid) { return static_cast<Lv2Host*> (h)->unmap (urid); } };

        const int32_t maxBlock = blockSize;
        const std::vector<LV2_Options_Option> options {
            { LV2_OPTIONS_INSTANCE, 0, map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), map (LV2_ATOM__Int), &maxBlock },
            { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr } };

        const LV2_Feature mapEntry { LV2_URID__map, &mapFeature };
        const LV2_Feature unmapEntry { LV2_URID__unmap, &unmapFeature };
        const LV2_Feature optionsEntry { LV2_OPTIONS__options, const_cast<LV2_Options_Option*> (options.data()) };
        const LV2_Feature boundedEntry { LV2_BUF_SIZE__boundedBlockLength, nullptr };
        const std::vector<const LV2_Feature*> features { &mapEntry, &unmapEntry, &optionsEntry, &boundedEntry, nullptr };

        std::array<std::vector<float>, 4> audio { std::vector<float> (blockSize), std::vector<float> (blockSize),
                                                  std::vector<float> (blockSize), std::vector<float> (blockSize) };
        std::vector<uint64_t> atomIn = std::vector<uint64_t> (atomBufferBytes / sizeof (uint64_t));
        std::vector<uint64_t> atomOut = std::vector<uint64_t> (atomBufferBytes / sizeof (uint64_t));
        std::map<uint32_t, float> controls;
        ParameterValues queued;
    };

    void expectAllSix (const ParameterValues& reported, const ParameterValues& expected, const char* moment)
    {
        ASSERT_EQ (reported.size(), 6u) << moment;

        for (const auto& [id, value] : expected)
        {
            ASSERT_EQ (reported.count (id), 1u) << id << " " << moment;
            EXPECT_FLOAT_EQ (reported.at (id), value) << id << " " << moment;
        }
    }

    // A host that reads the controls after loading the plug-in or a session must see the
    // plug-in's own values, including the ones that never changed.
    TEST (Lv2Host, ReadsEveryTrueValueAfterInstantiation)
    {
        Lv2Host host;
        ASSERT_NE (host.getPlugin(), nullptr) << "lilv did not find " << pluginUri;

        auto* instance = host.instantiate();
        ASSERT_NE (instance, nullptr);

        expectAllSix (host.run (instance), freshValues(), "after instantiation");
        EXPECT_TRUE (host.run (instance).empty()) << "nothing moved, so nothing more is reported";
    }

    TEST (Lv2Host, ReadsEveryTrueValueAfterRestoringASavedState)
    {
        Lv2Host host;
        ASSERT_NE (host.getPlugin(), nullptr) << "lilv did not find " << pluginUri;

        auto* source = host.instantiate();
        ASSERT_NE (source, nullptr);
        host.run (source);

        // Mix and Inferno Drive keep their fresh values, so restoring them changes nothing:
        // the host must be told them all the same.
        auto saved = freshValues();
        saved["style"] = 2.0f;
        saved["depth"] = 0.6f;
        saved["hue"] = 0.2f;
        saved["expanse"] = 0.8f;
        host.queueValues (saved);
        host.run (source);

        LilvState* state = lilv_state_new_from_instance (host.getPlugin(), source, host.getMap(), nullptr, nullptr,
                                                         nullptr, nullptr, nullptr, nullptr,
                                                         LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, host.getFeatures());
        ASSERT_NE (state, nullptr);

        auto* restored = host.instantiate();
        ASSERT_NE (restored, nullptr);
        host.run (restored);

        lilv_state_restore (state, restored, nullptr, nullptr, 0, host.getFeatures());
        lilv_state_free (state);

        expectAllSix (host.run (restored), saved, "after restoring");
    }
}
