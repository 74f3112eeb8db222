// The built LV2 bundle in a minimal host on Debian's lilv, in-process: its ports as lilv reads
// them, driven as any LV2 host drives control ports, and its saved state restored.
#include "core/PluginProcessor.h"
#include "dsp/primitives/ExactlyEqual.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include "support/ExpectedParameters.h"
#include "support/ProcessorParameters.h"
#include "support/Lv2TestHost.h"
#include "formats/lv2/Lv2Ports.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wparentheses"
#pragma GCC diagnostic ignored "-Wzero-as-null-pointer-constant"
#pragma GCC diagnostic ignored "-Wcast-align"
#include <lv2/presets/presets.h>
#include <lv2/units/units.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

using namespace orvant;
using Lv2TestHost::Values;

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int32_t blockSize = 512;

    /** A node that frees itself. */
    struct Node
    {
        Node (LilvWorld* world, const char* uri) : node (lilv_new_uri (world, uri)) {}
        ~Node() { lilv_node_free (node); }
        operator const LilvNode*() const { return node; }
        LilvNode* node;
    };

    /** The built bundle in a lilv host, as the suites below use it. */
    struct Lv2Host : Lv2TestHost::World
    {
        Lv2Host() : Lv2TestHost::World (ORVANT_LV2_BUNDLE, blockSize, sampleRate) {}

        Lv2TestHost::Instance& instantiateOrThrow()
        {
            auto* instance = instantiate();

            if (instance == nullptr)
                throw std::runtime_error ("the plug-in did not instantiate");

            return *instance;
        }

        /** Runs a signal through, block by block, the way a host does. */
        static void process (Lv2TestHost::Instance& instance, juce::AudioBuffer<float>& signal)
        {
            TestSignals::processInBlocks (signal, blockSize, [&instance] (juce::AudioBuffer<float>& block)
            {
                const auto n = static_cast<size_t> (block.getNumSamples());

                for (size_t ch = 0; ch < 2; ++ch)
                    std::copy_n (block.getReadPointer (static_cast<int> (ch)), n, instance.audio[ch].data());

                run (instance, static_cast<uint32_t> (n));

                for (size_t ch = 0; ch < 2; ++ch)
                    std::copy_n (instance.audio[2 + ch].data(), n, block.getWritePointer (static_cast<int> (ch)));
            });
        }
    };

    /** The same values set on a processor of the plug-in's own, as a host sets them on the VST3. */
    juce::AudioBuffer<float> processedInProcess (const Values& values, juce::AudioBuffer<float> signal)
    {
        ORVANTAudioProcessor processor;
        processor.setPlayConfigDetails (2, 2, sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);

        for (const auto& [id, value] : values)
        {
            auto* parameter = processor.getAPVTS().getParameter (id);
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        }

        juce::MidiBuffer midi;
        TestSignals::processInBlocks (signal, blockSize, [&] (juce::AudioBuffer<float>& block) { processor.processBlock (block, midi); });
        return signal;
    }

    const Values projectValues = ExpectedParameters::projectValues();

    // Every parameter is an input control port, the kind every LV2 host reads, sets, automates and
    // restores: its symbol the parameter's id, with the parameter's name, range, default and unit,
    // and for the style, an integer enumeration whose points carry the value a host sends back.
    TEST (Lv2Host, EveryParameterIsAnInputControlPortWithItsRangeDefaultAndLabels)
    {
        Lv2Host host;
        ASSERT_NE (host.plugin(), nullptr) << "lilv did not find " << Lv2TestHost::pluginUri;
        const auto* plugin = host.plugin();
        const Node controlClass (host.world(), LV2_CORE__ControlPort), inputClass (host.world(), LV2_CORE__InputPort);
        const Node enumeration (host.world(), LV2_CORE__enumeration), integer (host.world(), LV2_CORE__integer);
        const Node optional (host.world(), LV2_CORE__connectionOptional), unit (host.world(), LV2_UNITS__unit);

        for (const auto& expected : ExpectedParameters::all())
        {
            SCOPED_TRACE (expected.id);
            const auto* port = host.port (expected.id);
            ASSERT_NE (port, nullptr);

            EXPECT_TRUE (lilv_port_is_a (plugin, port, controlClass));
            EXPECT_TRUE (lilv_port_is_a (plugin, port, inputClass));
            EXPECT_FALSE (lilv_port_has_property (plugin, port, optional));

            LilvNode* name = lilv_port_get_name (plugin, port);
            EXPECT_EQ (std::string (lilv_node_as_string (name)), expected.name);
            lilv_node_free (name);

            LilvNode *defaultValue = nullptr, *minimum = nullptr, *maximum = nullptr;
            lilv_port_get_range (plugin, port, &defaultValue, &minimum, &maximum);
            EXPECT_FLOAT_EQ (lilv_node_as_float (minimum), expected.minimum);
            EXPECT_FLOAT_EQ (lilv_node_as_float (maximum), expected.maximum);
            EXPECT_FLOAT_EQ (lilv_node_as_float (defaultValue), expected.defaultValue);
            lilv_node_free (defaultValue);
            lilv_node_free (minimum);
            lilv_node_free (maximum);

            std::map<float, std::string> points;
            LilvScalePoints* scalePoints = lilv_port_get_scale_points (plugin, port);
            LILV_FOREACH (scale_points, i, scalePoints)
            {
                const auto* point = lilv_scale_points_get (scalePoints, i);
                points[lilv_node_as_float (lilv_scale_point_get_value (point))] = lilv_node_as_string (lilv_scale_point_get_label (point));
            }
            lilv_scale_points_free (scalePoints);

            const bool isEnumeration = ! expected.points.empty();
            EXPECT_EQ (points, expected.points);
            EXPECT_EQ (lilv_port_has_property (plugin, port, enumeration), isEnumeration);
            EXPECT_EQ (lilv_port_has_property (plugin, port, integer), isEnumeration);

            LilvNodes* units = lilv_port_get_value (plugin, port, unit);
            EXPECT_EQ (lilv_nodes_size (units), expected.unit.empty() ? 0u : 1u) << "a unit exactly where the parameter has a label";
            lilv_nodes_free (units);
        }
    }

    // The ports drive the plug-in: the same values set on the ports and on the processor a VST3 host
    // runs give the same samples.
    TEST (Lv2Host, PortValuesChangeTheOutputAsTheProcessorsParametersDo)
    {
        Lv2Host host;
        ASSERT_NE (host.plugin(), nullptr);
        auto& instance = host.instantiateOrThrow();
        host.set (instance, projectValues);

        auto throughPorts = TestSignals::noise (2, 20 * blockSize, 0.5f, 3);
        const auto expected = processedInProcess (projectValues, throughPorts);
        host.process (instance, throughPorts);

        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (TestSignals::maxAbsDifference (throughPorts, expected, ch), 0.0f) << "channel " << ch;

        const auto atDefaults = processedInProcess ({}, TestSignals::noise (2, 20 * blockSize, 0.5f, 3));
        EXPECT_GT (TestSignals::maxAbsDifference (throughPorts, atDefaults, 0), 0.01f) << "the values changed the sound";
    }

    struct RestoreCase
    {
        const char* name;
        bool withPortValues;   // false: a project saved before the parameters were ports
    };

    void PrintTo (const RestoreCase& c, std::ostream* os) { *os << c.name; }

    class Lv2Restore : public ::testing::TestWithParam<RestoreCase> {};

    // A project restores its values whether its host kept them as port values (every project from now
    // on) or only in the plug-in's own state (projects of builds whose parameters were not ports, whose
    // host leaves the ports at their defaults).
    TEST_P (Lv2Restore, AProjectComesBackWithItsValues)
    {
        Lv2Host host;
        ASSERT_NE (host.plugin(), nullptr);
        auto& source = host.instantiateOrThrow();
        host.set (source, projectValues);
        auto warmUp = TestSignals::noise (2, blockSize);
        host.process (source, warmUp);

        LilvState* state = host.saveState (source, GetParam().withPortValues);
        ASSERT_NE (state, nullptr);

        auto& restored = host.instantiateOrThrow();
        host.restoreState (restored, state, GetParam().withPortValues);
        lilv_state_free (state);

        auto block = TestSignals::noise (2, 4 * blockSize);
        host.process (restored, block);
        EXPECT_EQ (host.valuesInPluginState (restored), host.valuesInPluginState (source));

        // From then on the ports drive it again.
        host.set (restored, { { "mix", 0.25f } });
        host.process (restored, block);
        EXPECT_FLOAT_EQ (host.valuesInPluginState (restored).at ("mix"), 0.25f);
    }

    INSTANTIATE_TEST_SUITE_P (Projects, Lv2Restore, ::testing::Values (
        RestoreCase { "withPortValues", true },
        RestoreCase { "stateAlone", false }),
        [] (const auto& testInfo) { return std::string (testInfo.param.name); });
}

#include <malloc.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
    // A host's bound on its blocks says how long a block may be, not how much to allocate: a huge
    // one gives an instance that runs as any other.
    TEST (Lv2Host, AHugeBlockBoundGivesAnOrdinaryInstance)
    {
        Lv2TestHost::World huge (ORVANT_LV2_BUNDLE, std::numeric_limits<int32_t>::max(), sampleRate);
        Lv2Host ordinary;
        auto* hugeInstance = huge.instantiate();
        ASSERT_NE (hugeInstance, nullptr);

        auto throughHuge = TestSignals::noise (2, 8 * blockSize, 0.5f, 5);
        auto throughOrdinary = throughHuge;
        Lv2Host::process (*hugeInstance, throughHuge);
        Lv2Host::process (ordinary.instantiateOrThrow(), throughOrdinary);

        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (TestSignals::maxAbsDifference (throughHuge, throughOrdinary, ch), 0.0f);
    }

    enum ChildOutcome
    {
        instantiateFailed = 10,   // the host got a null instance
        ranSilent,                // activating failed: the instance outputs silence
        ranAudible,               // everything fitted
        exceptionEscaped,         // a C++ exception came out through the C entry points
    };

    /** A child's exit status, or minus the signal that ended it. */
    int exitStatusOf (pid_t child)
    {
        int status = 0;
        waitpid (child, &status, 0);
        return WIFEXITED (status) ? WEXITSTATUS (status) : -WTERMSIG (status);
    }

    /** In a child process whose address space ends `margin` bytes past what it uses: the plug-in
        instantiated, activated and run once through lilv, catching whatever comes out. */
    int outcomeWithMemoryLeft (Lv2Host& host, size_t margin)
    {
        std::vector<float> input (blockSize, 0.5f), output (2 * blockSize, 1.0f);
        std::vector<float> controls (Lv2Ports::count, 0.0f);
        const pid_t child = fork();

        if (child == 0)
        {
            try
            {
                // Large blocks from fresh mappings, and the heap's free memory given back, so the
                // limit holds whatever ran in this process before.
                mallopt (M_MMAP_THRESHOLD, 64 * 1024);
                malloc_trim (0);

                // VmSize from /proc/self/statm, in pages.
                std::ifstream statm ("/proc/self/statm");
                size_t pages = 0;
                statm >> pages;
                const auto used = pages * static_cast<size_t> (sysconf (_SC_PAGESIZE));
                const rlimit limit { used + margin, used + margin };
                setrlimit (RLIMIT_AS, &limit);

                // At a rate far above the other tests', so that no memory they freed fits.
                LilvInstance* instance = lilv_plugin_instantiate (host.plugin(), 8 * sampleRate, host.features());

                if (instance == nullptr)
                    _exit (instantiateFailed);

                for (uint32_t port = 0; port < Lv2Ports::count; ++port)
                    lilv_instance_connect_port (instance, port, port < 2 ? input.data() : port < 4 ? output.data() + (port - 2) * static_cast<size_t> (blockSize)
                                                                                             : &controls[port]);
                controls[Lv2Ports::enabled] = 1.0f;
                lilv_instance_activate (instance);
                lilv_instance_run (instance, blockSize);
                _exit (std::all_of (output.begin(), output.end(), [] (float s) { return orvant::exactlyEqual (s, 0.0f); }) ? ranSilent : ranAudible);
            }
            catch (...)
            {
                _exit (exceptionEscaped);
            }
        }

        return exitStatusOf (child);
    }

    constexpr const char* oneHeapArena = "glibc.malloc.arena_max=1";

    /** Runs this test again in a new process of this binary whose allocator keeps one heap for
        every thread: glibc otherwise gives threads heaps of their own, their address space reserved
        ahead, and a forked child allocates into those whatever its address-space limit says (on a
        machine with many cores, every margin fitted). Returns the run's exit status. */
    int rerunWithOneHeapArena (const char* testName)
    {
        // Any tunables already given are kept; the last setting of one wins.
        const char* given = std::getenv ("GLIBC_TUNABLES");
        std::vector<std::string> variables { std::string ("GLIBC_TUNABLES=") + (given != nullptr ? std::string (given) + ":" : "") + oneHeapArena };

        for (char** variable = environ; *variable != nullptr; ++variable)
            if (std::string (*variable).rfind ("GLIBC_TUNABLES=", 0) != 0)
                variables.emplace_back (*variable);

        std::vector<char*> environment;
        for (auto& variable : variables)
            environment.push_back (variable.data());
        environment.push_back (nullptr);

        std::string filter = std::string ("--gtest_filter=") + testName;
        std::string self = "/proc/self/exe";
        char* arguments[] = { self.data(), filter.data(), nullptr };
        pid_t child = 0;

        if (posix_spawn (&child, self.c_str(), nullptr, nullptr, arguments, environment.data()) != 0)
            return -1;

        return exitStatusOf (child);
    }

    bool hasOneHeapArena()
    {
        const char* tunables = std::getenv ("GLIBC_TUNABLES");
        return tunables != nullptr && std::string (tunables).find (oneHeapArena) != std::string::npos;
    }

    // A failed allocation while the host instantiates or activates the plug-in must not reach the
    // host as an exception (a C host cannot catch one): the host gets no instance, or one that runs
    // silent.
    TEST (Lv2Host, RunningOutOfMemoryNeverThrowsIntoTheHost)
    {
        if (! hasOneHeapArena())
        {
            const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
            const auto name = std::string (test->test_suite_name()) + "." + test->name();
            EXPECT_EQ (rerunWithOneHeapArena (name.c_str()), 0) << "the run with one heap arena failed (its output is above)";
            return;
        }

        Lv2Host host;
        ASSERT_NE (host.plugin(), nullptr);
        host.free (host.instantiateOrThrow());   // the library loaded, its statics made
        std::set<int> outcomes;

        for (size_t kilobytes : { 0u, 256u, 1024u, 4096u, 16384u, 65536u, 262144u })
        {
            const int outcome = outcomeWithMemoryLeft (host, kilobytes << 10);
            EXPECT_NE (outcome, exceptionEscaped) << "an exception escaped with " << kilobytes << " kB left";
            EXPECT_GE (outcome, instantiateFailed) << "the child died (signal " << -outcome << ") with " << kilobytes << " kB left";
            outcomes.insert (outcome);
        }

        EXPECT_TRUE (outcomes.count (instantiateFailed) + outcomes.count (ranSilent) > 0) << "no allocation ever failed";
        EXPECT_TRUE (outcomes.count (ranAudible) > 0) << "not even the largest margin was enough";
    }
}

namespace
{
    // An LV2 host loads a factory preset from the bundle (as Ardour's preset menu and jalv do): the
    // ports take the values of the VST3's program of the same number.
    TEST (Lv2Host, EachPresetSetsThePortsToItsProgramsValues)
    {
        Lv2Host host;
        ASSERT_NE (host.plugin(), nullptr);
        auto& instance = host.instantiateOrThrow();
        LilvNode* presetClass = lilv_new_uri (host.world(), LV2_PRESETS__Preset);
        LilvNodes* presets = lilv_plugin_get_related (host.plugin(), presetClass);
        lilv_node_free (presetClass);

        ORVANTAudioProcessor processor;
        EXPECT_EQ (static_cast<int> (lilv_nodes_size (presets)), processor.getNumPrograms());

        for (int index = 0; index < processor.getNumPrograms(); ++index)
        {
            const auto uri = Lv2Ports::presetUri (index);
            SCOPED_TRACE (uri);
            LilvNode* node = lilv_new_uri (host.world(), uri.c_str());
            lilv_world_load_resource (host.world(), node);
            LilvState* state = lilv_state_new_from_world (host.world(), host.map(), node);
            lilv_node_free (node);
            ASSERT_NE (state, nullptr);
            EXPECT_EQ (juce::String (lilv_state_get_label (state)), processor.getProgramName (index));

            host.restoreState (instance, state, true);
            lilv_state_free (state);

            ProcessorParameters::chooseProgram (processor, index);
            for (const auto& expected : ExpectedParameters::all())
                EXPECT_FLOAT_EQ (instance.controls[host.indexOf (expected.id)],
                                 processor.getAPVTS().getRawParameterValue (expected.id)->load()) << expected.id;
        }

        lilv_nodes_free (presets);
    }
}
