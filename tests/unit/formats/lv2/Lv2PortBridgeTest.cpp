// The LV2 client's way between the host's ports and the processor's parameters: what the host's
// audio thread may do (set values, nothing else), what reaches the parameters' listeners and when,
// and which values win when the host, a restored state and the window disagree.
#include "formats/lv2/Lv2PortBridge.h"

#include "core/PluginProcessor.h"

#include <gtest/gtest.h>

#include <map>

using namespace orvant;

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr uint32_t blockSize = 256;
    // Longer than the bridge lets a window's write outlast an older port value.
    constexpr int blocksPastAnyHold = static_cast<int> (sampleRate) / static_cast<int> (blockSize);

    size_t indexOf (const char* id)
    {
        for (size_t i = 0; i < Lv2Ports::numParameters; ++i)
            if (juce::String (Lv2Ports::parameterId (Lv2Ports::firstParameter + static_cast<uint32_t> (i))) == id)
                return i;

        throw std::invalid_argument (id);
    }

    /** Counts what the parameters' listeners hear, and on which thread. */
    struct ListenerLog : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int index, float) override
        {
            ++changes[index];
            if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
                ++offMessageThread;
        }

        void parameterGestureChanged (int, bool) override {}

        std::map<int, int> changes;
        int offMessageThread = 0;
    };

    /** A processor behind the bridge, with ports as a host holds them: each parameter's at the
        declared default. */
    struct BridgeFixture : ::testing::Test
    {
        BridgeFixture()
        {
            for (size_t i = 0; i < Lv2Ports::numParameters; ++i)
            {
                const auto* p = bridge.parameter (i);
                portValues[i] = p->convertFrom0to1 (p->getDefaultValue());
                ports[Lv2Ports::firstParameter + i] = &portValues[i];
            }
        }

        float& port (const char* id) { return portValues[indexOf (id)]; }
        float value (const char* id) { return bridge.plainValue (indexOf (id)); }
        void runBlocks (int blocks = 1)
        {
            for (int b = 0; b < blocks; ++b)
                bridge.takePortValues (ports, blockSize);
        }

        /** The user moves a control in the window, as its attachment does. */
        void userSets (const char* id, float plain)
        {
            auto* p = bridge.parameter (indexOf (id));
            p->beginChangeGesture();
            p->setValueNotifyingHost (p->convertTo0to1 (plain));
            p->endChangeGesture();
        }

        /** A project restored from the plug-in's state, as a host restores it. */
        void restore (const std::map<const char*, float>& values)
        {
            ORVANTAudioProcessor source;
            for (const auto& [id, plain] : values)
            {
                auto* p = source.getAPVTS().getParameter (id);
                p->setValueNotifyingHost (p->convertTo0to1 (plain));
            }

            juce::MemoryBlock state;
            source.getStateInformation (state);
            processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
            bridge.restoredFromState();
            bridge.takeEditedParameters();
        }

        ORVANTAudioProcessor processor;
        Lv2PortBridge bridge { processor, sampleRate };
        std::array<float, Lv2Ports::numParameters> portValues {};
        Lv2PortBridge::Ports ports {};
    };

    TEST_F (BridgeFixture, APortTheHostMovesSetsItsParameterAtTheNextBlock)
    {
        runBlocks();
        port ("mix") = 0.3f;
        port ("style") = 2.0f;
        port ("infernoDrive") = 3.0f;
        runBlocks();

        EXPECT_FLOAT_EQ (value ("mix"), 0.3f);
        EXPECT_FLOAT_EQ (value ("style"), 2.0f);
        EXPECT_FLOAT_EQ (value ("infernoDrive"), 3.0f);
        EXPECT_FLOAT_EQ (value ("hue"), 0.45f) << "the ports the host left alone";
    }

    TEST_F (BridgeFixture, APortWithoutAUsableValueMovesNothing)
    {
        for (float unusable : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
        {
            port ("mix") = unusable;
            runBlocks();
            EXPECT_FLOAT_EQ (value ("mix"), 1.0f);
        }

        ports[Lv2Ports::firstParameter + indexOf ("mix")] = nullptr;   // not connected
        runBlocks();
        EXPECT_FLOAT_EQ (value ("mix"), 1.0f);
    }

    // The audio thread stores values and nothing else: the listeners (the parameter tree, a window's
    // controls) hear of the host's moves on the message thread, and the bridge does not take them
    // for the user's.
    TEST_F (BridgeFixture, TheHostsMovesReachTheListenersOnTheMessageThreadOnly)
    {
        ListenerLog log;
        auto* mix = bridge.parameter (indexOf ("mix"));
        mix->addListener (&log);

        std::thread audioThread ([this]
        {
            port ("mix") = 0.25f;
            runBlocks();
        });
        audioThread.join();

        EXPECT_TRUE (log.changes.empty()) << "a listener was called from the audio thread";
        EXPECT_FLOAT_EQ (value ("mix"), 0.25f) << "the audio already runs the value";

        bridge.deliverHostMoves();
        EXPECT_EQ (log.changes[mix->getParameterIndex()], 1);
        EXPECT_EQ (log.offMessageThread, 0);
        EXPECT_EQ (bridge.takeEditedParameters(), 0u) << "the host's move taken for the user's";

        bridge.deliverHostMoves();
        EXPECT_EQ (log.changes[mix->getParameterIndex()], 1) << "told once";
        mix->removeListener (&log);
    }

    TEST_F (BridgeFixture, TheUsersMovesAndGesturesAreCollectedForTheWindow)
    {
        const auto hue = indexOf ("hue");
        const auto before = bridge.gestureCounts (hue);
        userSets ("hue", 0.8f);

        EXPECT_EQ (bridge.takeEditedParameters(), 1u << hue);
        EXPECT_EQ (bridge.takeEditedParameters(), 0u) << "taken once";
        EXPECT_EQ (bridge.gestureCounts (hue).begun, before.begun + 1);
        EXPECT_EQ (bridge.gestureCounts (hue).ended, before.ended + 1);
    }

    // The state saved straight after a host's move holds the move, though the tree has not heard of
    // it yet.
    TEST_F (BridgeFixture, AStateSavedBeforeTheListenersHeardHoldsTheHostsValue)
    {
        port ("expanse") = 0.9f;
        runBlocks();

        juce::MemoryBlock state;
        processor.getStateInformation (state);
        ORVANTAudioProcessor reader;
        reader.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
        EXPECT_FLOAT_EQ (reader.getAPVTS().getRawParameterValue ("expanse")->load(), 0.9f);
    }

    struct RestoreCase
    {
        const char* name;
        bool portsSeenBeforeRestore;   // the plug-in ran before the host restored the project
        bool mixPortConnectedLate;     // NULL in the first block, connected at its default later
    };

    void PrintTo (const RestoreCase& c, std::ostream* os) { *os << c.name; }

    class RestoredOverDefaults : public BridgeFixture, public ::testing::WithParamInterface<RestoreCase> {};

    // A project saved before the parameters were ports: the host leaves every port at its default,
    // and the values the plug-in's state brought back stand until the host moves a port itself.
    TEST_P (RestoredOverDefaults, TheRestoredValuesStandUntilTheHostMovesAPort)
    {
        if (GetParam().portsSeenBeforeRestore)
            runBlocks();

        restore ({ { "mix", 0.6f }, { "hue", 0.8f } });
        const auto mix = indexOf ("mix");
        auto* mixPort = ports[Lv2Ports::firstParameter + mix];

        if (GetParam().mixPortConnectedLate)
        {
            ports[Lv2Ports::firstParameter + mix] = nullptr;
            runBlocks();
            EXPECT_TRUE (bridge.restoredValueStandsOverPort (mix)) << "the host has given the port no value yet";
            ports[Lv2Ports::firstParameter + mix] = mixPort;
        }

        runBlocks (3);
        EXPECT_FLOAT_EQ (value ("mix"), 0.6f);
        EXPECT_FLOAT_EQ (value ("hue"), 0.8f);
        EXPECT_TRUE (bridge.restoredValueStandsOverPort (mix)) << "the window must tell the host";

        port ("mix") = 0.2f;
        runBlocks();
        EXPECT_FLOAT_EQ (value ("mix"), 0.2f) << "the host's own move wins";
        EXPECT_FALSE (bridge.restoredValueStandsOverPort (mix));
        EXPECT_FLOAT_EQ (value ("hue"), 0.8f);
    }

    INSTANTIATE_TEST_SUITE_P (Projects, RestoredOverDefaults, ::testing::Values (
        RestoreCase { "restoredBeforeTheFirstBlock", false, false },
        RestoreCase { "restoredWhileRunning", true, false },
        RestoreCase { "mixPortNullInTheFirstBlock", false, true }),
        [] (const auto& testInfo) { return std::string (testInfo.param.name); });

    // A project with port values: the host's values are the project's, the state agrees, and nothing
    // stands over them.
    TEST_F (BridgeFixture, PortValuesAwayFromTheDefaultsAreTheProjects)
    {
        restore ({ { "mix", 0.6f } });
        port ("mix") = 0.6f;
        runBlocks();
        EXPECT_FALSE (bridge.restoredValueStandsOverPort (indexOf ("mix")));
        EXPECT_FLOAT_EQ (value ("mix"), 0.6f);
    }

    // While the window's write is on its way, the host's port still holds the value before it: the
    // user's value stays until the host has taken it, and the host's own later moves win again.
    TEST_F (BridgeFixture, TheWindowsWriteWinsUntilTheHostHasTakenIt)
    {
        runBlocks();
        const auto hue = indexOf ("hue");
        port ("hue") = 0.3f;          // a move of the host's, on its way when the user drags
        userSets ("hue", 0.7f);
        bridge.holdUntilHostTakes (hue, 0.7f);

        runBlocks (3);
        EXPECT_FLOAT_EQ (value ("hue"), 0.7f) << "set back to an older value while the user drags";

        port ("hue") = 0.7f;          // the host takes the window's value
        runBlocks();
        port ("hue") = 0.2f;          // and moves it later
        runBlocks();
        EXPECT_FLOAT_EQ (value ("hue"), 0.2f);
    }

    TEST_F (BridgeFixture, AWindowWriteTheHostNeverTakesGivesWayAfterAWhile)
    {
        runBlocks();
        port ("hue") = 0.3f;          // the host plays its automation over the control
        userSets ("hue", 0.7f);
        bridge.holdUntilHostTakes (indexOf ("hue"), 0.7f);

        runBlocks (blocksPastAnyHold);
        EXPECT_FLOAT_EQ (value ("hue"), 0.3f);
    }
}
