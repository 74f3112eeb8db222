#include "HostedPlugin.h"
#include "support/ExpectedParameters.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <map>
#include <thread>

// The built VST3, loaded through JUCE's plug-in hosting as a DAW loads it. A host that prepares
// an instance on its own set-up thread and then restores a project must end with the project's
// values, and must hear of no edit it did not make: JUCE's VST3 wrapper hands a change that the
// plug-in makes off the message thread on to the host with a later block, where the host takes it
// for the user's and writes it back over whatever it restored meanwhile.
namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    constexpr int deliveryMs = 400;   // long enough for the wrapper's and the host's queues

    using Values = std::map<juce::String, double>;

    /** Names and ids of the parameters that span 0..1 linearly: what the host shows is the value. */
    constexpr std::array<std::pair<const char*, const char*>, 4> linearParameters {{
        { "Immerse", "depth" }, { "Hue", "hue" }, { "Expanse", "expanse" }, { "Mix", "mix" } }};

    /** Counts every parameter change that reaches the host. */
    struct HostEdits : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { edited.push_back (index); }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        std::vector<int> edited;
    };

    Values valuesInState (const juce::MemoryBlock& state)
    {
        Values values;

        if (auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), static_cast<int> (state.getSize())))
            for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
                values[param->getStringAttribute ("id")] = param->getDoubleAttribute ("value");

        return values;
    }

    juce::MemoryBlock stateWith (const Values& values)
    {
        juce::XmlElement root ("Parameters");

        for (const auto& [id, value] : values)
        {
            auto* param = root.createNewChildElement ("PARAM");
            param->setAttribute ("id", id);
            param->setAttribute ("value", value);
        }

        juce::MemoryBlock state;
        juce::AudioProcessor::copyXmlToBinary (root, state);
        return state;
    }

    /** The host's view: each parameter's normalised value, by its name. */
    Values hostValues (juce::AudioPluginInstance& plugin)
    {
        Values values;

        for (auto* parameter : plugin.getParameters())
            values[parameter->getName (64)] = parameter->getValue();

        return values;
    }

    class HostedVst3 : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            juce::String error;
            hosted = HostedPlugin::load (juce::File (ORVANT_VST3_BUNDLE), sampleRate, blockSize, error);
            ASSERT_NE (hosted, nullptr) << error;
            plugin().addListener (&edits);
        }

        void TearDown() override
        {
            if (hosted != nullptr)
            {
                plugin().removeListener (&edits);
                plugin().releaseResources();
            }
        }

        juce::AudioPluginInstance& plugin() { return hosted->instance(); }

        /** As a host that activates plug-ins away from its user-interface thread. */
        void prepareOnASetUpThread()
        {
            // JUCE's host calls back into the message thread while it prepares, so the loop runs meanwhile.
            std::atomic<bool> prepared { false };
            std::thread setUp ([this, &prepared] { plugin().prepareToPlay (sampleRate, blockSize); prepared = true; });
            MessageLoop::runUntil ([&prepared] { return prepared.load(); }, 10000);
            setUp.join();
        }

        /** Blocks of silence with the message loop running between them, so that anything
            either side queued has reached the other. */
        void runForAWhile()
        {
            juce::AudioBuffer<float> block (2, blockSize);
            juce::MidiBuffer midi;

            for (int round = 0; round < 3; ++round)
            {
                for (int i = 0; i < 4; ++i)
                {
                    block.clear();
                    plugin().processBlock (block, midi);
                }

                MessageLoop::runFor (deliveryMs / 3);
            }
        }

        std::unique_ptr<HostedPlugin> hosted;
        HostEdits edits;
    };

    TEST_F (HostedVst3, ARestoredSessionKeepsEveryValueAndSendsTheHostNoEdit)
    {
        Values session;
        for (const auto& [id, value] : ExpectedParameters::projectValues())
            session[juce::String (id)] = value;

        prepareOnASetUpThread();
        juce::String error;
        ASSERT_TRUE (hosted->setRawState (stateWith (session), error)) << error;
        edits.edited.clear();   // the host's own updates while it restored
        runForAWhile();

        EXPECT_TRUE (edits.edited.empty()) << edits.edited.size() << " parameter change(s) reached the host";

        const auto restored = valuesInState (hosted->getRawState());

        for (const auto& [id, value] : session)
            EXPECT_NEAR (restored.at (id), value, 1.0e-6) << id;

        const auto shown = hostValues (plugin());

        for (const auto& [name, id] : linearParameters)
            EXPECT_NEAR (shown.at (name), session.at (id), 1.0e-6) << name;
    }

    TEST_F (HostedVst3, AFreshInstanceSitsAtTheDefaultsItDeclaresAndSendsTheHostNoEdit)
    {
        prepareOnASetUpThread();
        runForAWhile();

        EXPECT_TRUE (edits.edited.empty()) << edits.edited.size() << " parameter change(s) reached the host";

        for (auto* parameter : plugin().getParameters())
            EXPECT_FLOAT_EQ (parameter->getValue(), parameter->getDefaultValue()) << parameter->getName (64);

        // The plug-in saves what the host shows.
        const auto saved = valuesInState (hosted->getRawState());
        const auto shown = hostValues (plugin());

        for (const auto& [name, id] : linearParameters)
            EXPECT_NEAR (shown.at (name), saved.at (id), 1.0e-6) << name;
    }
}
