// The built LV2 bundle in a minimal host on Debian's lilv, in-process: its ports as lilv reads
// them, driven as any LV2 host drives control ports, and its saved state restored.
#include "PluginProcessor.h"
#include "helpers/TestSignals.h"

#include <gtest/gtest.h>

// The LV2 headers are C: their macros and casts trip our C++ warnings.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wparentheses"
#pragma GCC diagnostic ignored "-Wzero-as-null-pointer-constant"
#pragma GCC diagnostic ignored "-Wcast-align"
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/units/units.h>
#include <lv2/urid/urid.h>
#pragma GCC diagnostic pop

#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace orvant;

namespace
{
    // The lilv host and the in-process processor share this rate and block size, which lets their
    // outputs be compared sample for sample.
    constexpr double sampleRate = 48000.0;
    constexpr int32_t blockSize = 512;
    const std::string pluginUri { "urn:zantori-audio:orvant" };

    using Values = std::map<std::string, float>;

    /** A node that frees itself. */
    struct Node
    {
        // The node is owned from here on and belongs to the world, so a Node must go before the
        // Lv2Host it was made from: declare it after the host.
        Node (LilvWorld* world, const char* uri) : node (lilv_new_uri (world, uri)) {}
        ~Node() { lilv_node_free (node); }
        operator const LilvNode*() const { return node; }
        LilvNode* node;
    };

    /** The built bundle in lilv, with the features the plug-in takes and each instance's ports wired:
        the audio to buffers, each control port to a value the test sets as a host would. */
    class Lv2Host
    {
    public:
        // The plug-in keeps raw pointers into controls and audio once its ports are connected, so
        // these containers must not be cleared, resized or moved while the instance lives.
        struct Instance
        {
            LilvInstance* lilv = nullptr;
            std::map<uint32_t, float> controls;
            // Channels 0 and 1 feed the plug-in's inputs, 2 and 3 receive its outputs.
            std::array<std::vector<float>, 4> audio;
        };

        // Loads this one bundle rather than everything installed, so another copy of the plug-in
        // on the machine cannot be picked up instead.
        Lv2Host()
        {
            world.reset (lilv_world_new());
            // lilv wants a bundle's URI to end in a slash, since the files inside are resolved
            // relative to it.
            const auto bundlePath = std::string (ORVANT_LV2_BUNDLE) + "/";
            LilvNode* bundle = lilv_new_file_uri (world.get(), nullptr, bundlePath.c_str());
            lilv_world_load_bundle (world.get(), bundle);
            lilv_node_free (bundle);

            const Node uri (world.get(), pluginUri.c_str());
            // Stays null when the bundle does not hold the plug-in; the tests assert on
            // getPlugin() before they use anything else.
            plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world.get()), uri);
        }

        // The instances are freed in the body, before the members go, because they still depend on
        // the world and on the features handed to them.
        ~Lv2Host()
        {
            for (auto& instance : instances)
            {
                lilv_instance_deactivate (instance->lilv);
                lilv_instance_free (instance->lilv);
            }
        }

        LilvWorld* getWorld() const { return world.get(); }
        LV2_URID_Map* getMap() { return &mapFeature; }
        LV2_URID_Unmap* getUnmap() { return &unmapFeature; }
        const LilvPlugin* getPlugin() const { return plugin; }

        // Gives null for a symbol the plug-in has no port for, which the port test relies on to
        // report a missing parameter. The port belongs to the plug-in and is not freed by the
        // caller.
        const LilvPort* port (const char* symbol) const
        {
            LilvNode* node = lilv_new_string (world.get(), symbol);
            const auto* found = lilv_plugin_get_port_by_symbol (plugin, node);
            lilv_node_free (node);
            return found;
        }

        // The symbol must name an existing port, as the lookup's result is used without a check.
        uint32_t indexOf (const char* symbol) const { return lilv_port_get_index (plugin, port (symbol)); }

        /** An instance, activated, its control ports at their declared defaults. */
        Instance& instantiate()
        {
            auto instance = std::make_unique<Instance>();
            instance->lilv = lilv_plugin_instantiate (plugin, sampleRate, features.data());

            // An exception stops the test here because gtest's fatal assertions work only in
            // functions that return void. The failed instance has not joined the list yet, so the
            // destructor does not meet its null handle.
            if (instance->lilv == nullptr)
                throw std::runtime_error ("the plug-in did not instantiate");

            // Sized before the ports are connected, since a later resize could move the samples
            // away from the address the plug-in was given.
            for (auto& channel : instance->audio)
                channel.assign (blockSize, 0.0f);

            const Node audioClass (world.get(), LV2_CORE__AudioPort), inputClass (world.get(), LV2_CORE__InputPort);
            int audioIn = 0, audioOut = 0;

            for (uint32_t index = 0; index < lilv_plugin_get_num_ports (plugin); ++index)
            {
                const auto* p = lilv_plugin_get_port_by_index (plugin, index);

                if (lilv_port_is_a (plugin, p, audioClass))
                {
                    const bool input = lilv_port_is_a (plugin, p, inputClass);
                    // Audio ports are numbered in the order they are met, inputs from 0 and
                    // outputs from 2: the second output takes 2 + 1, channel 3.
                    lilv_instance_connect_port (instance->lilv, index, instance->audio[static_cast<size_t> (input ? audioIn++ : 2 + audioOut++)].data());
                    continue;
                }

                // Every port that is not audio is taken to be a single float, starting at its
                // declared default, or at 0 when it declares none.
                LilvNode* defaultValue = nullptr;
                lilv_port_get_range (plugin, p, &defaultValue, nullptr, nullptr);
                instance->controls[index] = defaultValue != nullptr ? lilv_node_as_float (defaultValue) : 0.0f;
                lilv_node_free (defaultValue);
                // A std::map never moves its elements, so this address stays valid while the later
                // ports are added.
                lilv_instance_connect_port (instance->lilv, index, &instance->controls[index]);
            }

            // LV2 requires the ports to be connected before the first run, which the loop above
            // has done.
            lilv_instance_activate (instance->lilv);
            // Only the pointer moves, so the returned reference survives when a second instance
            // makes the vector grow, as in the restore test.
            instances.push_back (std::move (instance));
            return *instances.back();
        }

        // Changes only the host's side of the ports. The plug-in sees the new values at its next
        // run, so process() has to follow before its output or saved state can reflect them.
        void set (Instance& instance, const Values& values) const
        {
            for (const auto& [symbol, value] : values)
                instance.controls[indexOf (symbol.c_str())] = value;
        }

        /** Runs a signal through, block by block, the way a host does. */
        void process (Instance& instance, juce::AudioBuffer<float>& signal) const
        {
            TestSignals::processInBlocks (signal, blockSize, [&instance] (juce::AudioBuffer<float>& block)
            {
                const auto n = static_cast<size_t> (block.getNumSamples());

                // The ports stay wired to the instance's own buffers, so each block is copied in
                // and out instead of reconnecting them. A block may therefore not exceed blockSize
                // samples.
                for (size_t ch = 0; ch < 2; ++ch)
                    std::copy_n (block.getReadPointer (static_cast<int> (ch)), n, instance.audio[ch].data());

                lilv_instance_run (instance.lilv, static_cast<uint32_t> (n));

                for (size_t ch = 0; ch < 2; ++ch)
                    std::copy_n (instance.audio[2 + ch].data(), n, block.getWritePointer (static_cast<int> (ch)));
            });
        }

        /** The plug-in's saved state; with its control ports' values too when a host keeps them. */
        LilvState* saveState (Instance& instance, bool withPortValues)
        {
            // Lives on the stack, which is enough because lilv calls back only during the call
            // below.
            PortAccess access { this, &instance };
            // Without the callback lilv stores no port values, and the state holds just what the
            // plug-in itself saves. The caller frees the result with lilv_state_free.
            return lilv_state_new_from_instance (plugin, instance.lilv, &mapFeature, nullptr, nullptr, nullptr, nullptr,
                                                 withPortValues ? &Lv2Host::portValue : nullptr, &access,
                                                 LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features.data());
        }

        /** Restores a state; with its port values when the host kept them (a project saved before the
            parameters were ports has none). */
        void restoreState (Instance& instance, const LilvState* state, bool withPortValues)
        {
            // Without the callback the ports keep the values they had, their defaults on a new
            // instance, while the plug-in's own state is still restored.
            PortAccess access { this, &instance };
            lilv_state_restore (state, instance.lilv, withPortValues ? &Lv2Host::setPortValue : nullptr, &access, 0,
                                features.data());
        }

    private:
        // What the two callbacks below need, passed through lilv's userData because plain C
        // function pointers cannot capture anything.
        struct PortAccess
        {
            Lv2Host* host;
            Instance* instance;
        };

        // Hands lilv the address of the stored control value, with the size and type it needs to
        // save it as a float.
        static const void* portValue (const char* symbol, void* userData, uint32_t* size, uint32_t* type)
        {
            auto& access = *static_cast<PortAccess*> (userData);
            *size = sizeof (float);
            *type = access.host->map (LV2_ATOM__Float);
            return &access.instance->controls[access.host->indexOf (symbol)];
        }

        static void setPortValue (const char* symbol, void* userData, const void* value, uint32_t size, uint32_t type)
        {
            auto& access = *static_cast<PortAccess*> (userData);

            // Only a value that is a float by both size and type can be read as one; anything else
            // is skipped and the port keeps its value.
            if (size == sizeof (float) && type == access.host->map (LV2_ATOM__Float))
                access.instance->controls[access.host->indexOf (symbol)] = *static_cast<const float*> (value);
        }

        // Gives each URI one fixed number for the host's lifetime: the same URI gets the same URID
        // again.
        LV2_URID map (const char* uri)
        {
            const auto found = uridByUri.find (uri);

            if (found != uridByUri.end())
                return found->second;

            uris.push_back (uri);
            // Taken after the push, so numbering starts at 1, as LV2 reserves 0 for no URID. The
            // third new URI gets 3 and sits at uris[2].
            const auto urid = static_cast<LV2_URID> (uris.size());
            uridByUri[uri] = urid;
            return urid;
        }

        // The reverse of map(), with null for 0 and for numbers not handed out yet.
        const char* unmap (LV2_URID urid) const
        {
            return urid >= 1 && urid <= uris.size() ? uris[urid - 1].c_str() : nullptr;
        }

        struct WorldDeleter { void operator() (LilvWorld* w) const { lilv_world_free (w); } };

        // Declared first and so destroyed last of the members; plugin below is only borrowed from
        // it.
        std::unique_ptr<LilvWorld, WorldDeleter> world;
        const LilvPlugin* plugin = nullptr;
        std::vector<std::unique_ptr<Instance>> instances;

        // These two must stay above options: members are initialised in declaration order, and the
        // initialiser of options already calls map(), which fills them.
        std::vector<std::string> uris;
        std::map<std::string, LV2_URID> uridByUri;
        // The handle carries this object back into a lambda without captures, the only kind that
        // converts to a C function pointer.
        LV2_URID_Map mapFeature { this, [] (LV2_URID_Map_Handle h, const char* uri) { return static_cast<Lv2Host*> (h)->map (uri); } };
        LV2_URID_Unmap unmapFeature { this, [] (LV2_URID_Unmap_Handle h, LV2_URID urid) { return static_cast<Lv2Host*> (h)->unmap (urid); } };

        // A member rather than a local, because the option below stores its address for the
        // plug-in to read.
        const int32_t maxBlock = blockSize;
        // Tells the plug-in that a block has at most 512 samples. The zeroed entry ends the list,
        // which LV2 passes without a count.
        const std::vector<LV2_Options_Option> options {
            { LV2_OPTIONS_INSTANCE, 0, map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), map (LV2_ATOM__Int), &maxBlock },
            { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr } };

        const LV2_Feature mapEntry { LV2_URID__map, &mapFeature };
        const LV2_Feature optionsEntry { LV2_OPTIONS__options, const_cast<LV2_Options_Option*> (options.data()) };
        // Promises that no run exceeds the maximum block length given in the options; the feature
        // carries no data of its own.
        const LV2_Feature boundedEntry { LV2_BUF_SIZE__boundedBlockLength, nullptr };
        // The null pointer marks the end of the array for lilv and the plug-in.
        const std::vector<const LV2_Feature*> features { &mapEntry, &optionsEntry, &boundedEntry, nullptr };
    };

    /** The same values set on a processor of the plug-in's own, as a host sets them on the VST3. */
    juce::AudioBuffer<float> processedInProcess (const Values& values, juce::AudioBuffer<float> signal)
    {
        // A new processor for each call, so no reverb tail or setting carries over from an earlier
        // one. The signal is a copy, which leaves the caller's buffer untouched.
        ORVANTAudioProcessor processor;
        processor.setPlayConfigDetails (2, 2, sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);

        for (const auto& [id, value] : values)
        {
            auto* parameter = processor.getAPVTS().getParameter (id);
            // The values are in the parameter's own units, like the ports, but this setter takes 0
            // to 1: infernoDrive's 3.0 has to be converted first. Each id must exist.
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        }

        juce::MidiBuffer midi;
        TestSignals::processInBlocks (signal, blockSize, [&] (juce::AudioBuffer<float>& block) { processor.processBlock (block, midi); });
        return signal;
    }

    /** The values the plug-in runs, as its own saved state gives them. */
    Values valuesInState (Lv2Host& host, Lv2Host::Instance& instance)
    {
        // Saved without port values, so what is read below comes from the plug-in and not from the
        // host's own copy of the ports.
        LilvState* state = host.saveState (instance, false);
        // lilv needs a URI to write the state under; the parsing below does not look at it.
        const auto* text = state != nullptr ? lilv_state_to_string (host.getWorld(), host.getMap(), host.getUnmap(), state, "urn:x", nullptr) : nullptr;
        lilv_state_free (state);
        Values values;

        if (text == nullptr)
            return values;

        const auto turtle = juce::String (juce::CharPointer_UTF8 (text));
        lilv_free (const_cast<char*> (text));
        // Skips past the property's name, then takes what stands between the next two quotes: from
        // StateString> "abc" it keeps abc. If the name is absent the result is empty, and so are
        // the returned values.
        const auto literal = turtle.fromFirstOccurrenceOf ("StateString>", false, false).fromFirstOccurrenceOf ("\"", false, false)
                                   .upToFirstOccurrenceOf ("\"", false, false);
        juce::MemoryBlock blob;
        // This is JUCE's own encoding, which puts the size and a dot before the data, so a
        // standard Base64 decoder would not read it.
        blob.fromBase64Encoding (literal);

        if (auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), static_cast<int> (blob.getSize())))
            for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
                values[param->getStringAttribute ("id").toStdString()] = static_cast<float> (param->getDoubleAttribute ("value"));

        return values;
    }

    // In the parameters' own units. Together they have to sound clearly different from the
    // defaults, or the last check of the comparison test fails.
    const Values projectValues { { "style", 1.0f }, { "depth", 0.9f }, { "hue", 0.8f },
                                 { "expanse", 0.7f }, { "mix", 0.6f }, { "infernoDrive", 3.0f } };

    // Every parameter is an input control port, the kind every LV2 host reads, sets, automates and
    // restores: its symbol the parameter's id, with the parameter's name, range, default and unit,
    // and for the style, an integer enumeration whose points carry the value a host sends back.
    TEST (Lv2Host, EveryParameterIsAnInputControlPortWithItsRangeDefaultAndLabels)
    {
        Lv2Host host;
        ASSERT_NE (host.getPlugin(), nullptr) << "lilv did not find " << pluginUri;
        // Never plays audio here: its parameters are the reference the bundle's ports are compared
        // with.
        ORVANTAudioProcessor processor;
        const Node controlClass (host.getWorld(), LV2_CORE__ControlPort), inputClass (host.getWorld(), LV2_CORE__InputPort);
        const Node enumeration (host.getWorld(), LV2_CORE__enumeration), integer (host.getWorld(), LV2_CORE__integer);
        const Node optional (host.getWorld(), LV2_CORE__connectionOptional), unit (host.getWorld(), LV2_UNITS__unit);

        for (auto* parameter : processor.getParameters())
        {
            // The cast to a reference throws if a parameter is not a ranged one, which fails the
            // test instead of passing over that parameter.
            auto& ranged = dynamic_cast<juce::RangedAudioParameter&> (*parameter);
            const auto id = ranged.getParameterID();
            SCOPED_TRACE (id);
            const auto* port = host.port (id.toRawUTF8());
            ASSERT_NE (port, nullptr);

            EXPECT_TRUE (lilv_port_is_a (host.getPlugin(), port, controlClass));
            EXPECT_TRUE (lilv_port_is_a (host.getPlugin(), port, inputClass));
            // A port marked optional could be left unconnected by a host, and its parameter would
            // then have no value to follow.
            EXPECT_FALSE (lilv_port_has_property (host.getPlugin(), port, optional));

            LilvNode* name = lilv_port_get_name (host.getPlugin(), port);
            EXPECT_EQ (juce::String (lilv_node_as_string (name)), ranged.getName (1024));
            lilv_node_free (name);

            LilvNode *defaultValue = nullptr, *minimum = nullptr, *maximum = nullptr;
            lilv_port_get_range (host.getPlugin(), port, &defaultValue, &minimum, &maximum);
            EXPECT_FLOAT_EQ (lilv_node_as_float (minimum), ranged.getNormalisableRange().start);
            EXPECT_FLOAT_EQ (lilv_node_as_float (maximum), ranged.getNormalisableRange().end);
            // JUCE gives the default as 0 to 1 while the port declares it in real units, hence the
            // conversion.
            EXPECT_FLOAT_EQ (lilv_node_as_float (defaultValue), ranged.convertFrom0to1 (ranged.getDefaultValue()));
            lilv_node_free (defaultValue);
            lilv_node_free (minimum);
            lilv_node_free (maximum);

            std::map<float, juce::String> points;
            LilvScalePoints* scalePoints = lilv_port_get_scale_points (host.getPlugin(), port);
            LILV_FOREACH (scale_points, i, scalePoints)
            {
                // Each point is borrowed from the collection, so only the collection is freed
                // after the loop.
                const auto* point = lilv_scale_points_get (scalePoints, i);
                points[lilv_node_as_float (lilv_scale_point_get_value (point))] = lilv_node_as_string (lilv_scale_point_get_label (point));
            }
            lilv_scale_points_free (scalePoints);

            // Stays empty for a continuous parameter, so the comparison also fails if such a port
            // has scale points.
            std::map<float, juce::String> expected;
            if (ranged.isDiscrete())
                for (int i = 0; i < ranged.getNumSteps(); ++i)
                {
                    // Spreads the steps evenly from 0 to 1: with three steps, i = 0, 1, 2 gives 0,
                    // 0.5 and 1, which convertFrom0to1 turns into the values a host sends.
                    const float normalised = static_cast<float> (i) / static_cast<float> (ranged.getNumSteps() - 1);
                    expected[ranged.convertFrom0to1 (normalised)] = ranged.getText (normalised, 1024);
                }

            EXPECT_EQ (points, expected);
            EXPECT_EQ (lilv_port_has_property (host.getPlugin(), port, enumeration), ranged.isDiscrete());
            EXPECT_EQ (lilv_port_has_property (host.getPlugin(), port, integer), ranged.isDiscrete());

            // Only the presence of a unit is compared with the label, not which unit it is.
            LilvNodes* units = lilv_port_get_value (host.getPlugin(), port, unit);
            EXPECT_EQ (lilv_nodes_size (units), ranged.getLabel().isEmpty() ? 0u : 1u) << "a unit exactly where the parameter has a label";
            lilv_nodes_free (units);
        }
    }

    // The ports drive the plug-in: the same values set on the ports and on the processor a VST3 host
    // runs give the same samples.
    TEST (Lv2Host, PortValuesChangeTheOutputAsTheProcessorsParametersDo)
    {
        Lv2Host host;
        ASSERT_NE (host.getPlugin(), nullptr);
        auto& instance = host.instantiate();
        host.set (instance, projectValues);

        auto throughPorts = TestSignals::noise (2, 20 * blockSize, 0.5f, 3);
        // Has to come before host.process, which overwrites throughPorts; the reference gets its
        // own copy of the same noise.
        const auto expected = processedInProcess (projectValues, throughPorts);
        host.process (instance, throughPorts);

        // Exact equality can be asked for because both sides get the same input, rate and block
        // size.
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (TestSignals::maxAbsDifference (throughPorts, expected, ch), 0.0f) << "channel " << ch;

        // The same seed makes the same noise again, as throughPorts now holds the output. An empty
        // map leaves the parameters at their defaults.
        const auto atDefaults = processedInProcess ({}, TestSignals::noise (2, 20 * blockSize, 0.5f, 3));
        // Without this check the comparison above would also pass if both sides ignored the
        // values.
        EXPECT_GT (TestSignals::maxAbsDifference (throughPorts, atDefaults, 0), 0.01f) << "the values changed the sound";
    }

    struct RestoreCase
    {
        const char* name;
        bool withPortValues;   // false: a project saved before the parameters were ports
    };

    // gtest finds this by its name and prints the case's name in messages, where it would
    // otherwise dump the struct's bytes.
    void PrintTo (const RestoreCase& c, std::ostream* os) { *os << c.name; }

    class Lv2Restore : public ::testing::TestWithParam<RestoreCase> {};

    // A project restores its values whether its host kept them as port values (every project from now
    // on) or only in the plug-in's own state (projects of builds whose parameters were not ports, whose
    // host leaves the ports at their defaults).
    TEST_P (Lv2Restore, AProjectComesBackWithItsValues)
    {
        Lv2Host host;
        ASSERT_NE (host.getPlugin(), nullptr);
        auto& source = host.instantiate();
        host.set (source, projectValues);
        auto warmUp = TestSignals::noise (2, blockSize);
        // The source has to run once before it is saved, because set() only changed the port
        // values and the plug-in reads them when it runs.
        host.process (source, warmUp);

        LilvState* state = host.saveState (source, GetParam().withPortValues);
        ASSERT_NE (state, nullptr);

        // A second instance beside the source, so nothing the source holds in memory can be
        // mistaken for a restored value.
        auto& restored = host.instantiate();
        host.restoreState (restored, state, GetParam().withPortValues);
        lilv_state_free (state);

        auto block = TestSignals::noise (2, 4 * blockSize);
        // In the stateAlone case the ports still hold their defaults during these blocks, so the
        // comparison below also shows that untouched ports do not overwrite the restored state.
        host.process (restored, block);
        EXPECT_EQ (valuesInState (host, restored), valuesInState (host, source));

        // From then on the ports drive it again.
        host.set (restored, { { "mix", 0.25f } });
        // The block's contents do not matter here; the run is what lets the plug-in pick up the
        // new mix.
        host.process (restored, block);
        EXPECT_FLOAT_EQ (valuesInState (host, restored).at ("mix"), 0.25f);
    }

    // The lambda puts the case's name into the test's name in place of an index. gtest needs these
    // names to be unique and made of letters, digits and underscores.
    INSTANTIATE_TEST_SUITE_P (Projects, Lv2Restore, ::testing::Values (
        RestoreCase { "withPortValues", true },
        RestoreCase { "stateAlone", false }),
        [] (const auto& testInfo) { return std::string (testInfo.param.name); });
}
