/*
 * Checks what a host learns about the plug-in before playing any audio: its buses, the layouts it
 * accepts and its program list. Each test asks a newly built processor that has not been prepared,
 * so the answers must not depend on prepareToPlay having run.
 */
#include "core/PluginProcessor.h"
#include "support/ProcessorParameters.h"

#include <gtest/gtest.h>

using namespace orvant;

namespace
{
    // Hosts that leave inactive buses unconnected (JUCE's LV2 and VST3 hosting among them)
    // must find a working stereo path on a freshly created instance, without enabling anything.
    TEST (PluginIdentity, AFreshInstanceHasActiveStereoInputAndOutputBuses)
    {
        ORVANTAudioProcessor processor;

        // The bus counts are asserted first because the lines below dereference bus 0 in both
        // directions.
        ASSERT_EQ (processor.getBusCount (true), 1);
        ASSERT_EQ (processor.getBusCount (false), 1);

        const auto* input = processor.getBus (true, 0);
        const auto* output = processor.getBus (false, 0);
        EXPECT_EQ (input->getName(), "Input");
        EXPECT_EQ (output->getName(), "Output");
        EXPECT_TRUE (input->isEnabled());
        EXPECT_TRUE (output->isEnabled());
        EXPECT_EQ (input->getCurrentLayout(), juce::AudioChannelSet::stereo());
        EXPECT_EQ (output->getCurrentLayout(), juce::AudioChannelSet::stereo());
        EXPECT_EQ (processor.getTotalNumInputChannels(), 2);
        EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);
    }

    TEST (PluginIdentity, AcceptsMonoAndWiderLayouts)
    {
        ORVANTAudioProcessor processor;

        for (const auto& set : { juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo(),
                                 juce::AudioChannelSet::quadraphonic() })
        {
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (set);
            layout.outputBuses.add (set);
            // This only asks whether the layout would be accepted and does not apply it. Input and
            // output are given the same channel set each time.
            EXPECT_TRUE (processor.checkBusesLayoutSupported (layout)) << set.getDescription();
        }
    }

    TEST (PluginIdentity, TheProgramsAreTheFactoryPresetsAndKeepTheirNames)
    {
        ORVANTAudioProcessor processor;

        EXPECT_EQ (processor.getNumPrograms(), 13);
        EXPECT_EQ (processor.getCurrentProgram(), 0);
        EXPECT_EQ (processor.getProgramName (0), "Default");
        // The 13 programs have indexes 0 to 12, so 13 is the first one past the end and gives an
        // empty name.
        EXPECT_EQ (processor.getProgramName (13), "");

        // A rename from the host is ignored: the factory name must still be there afterwards.
        processor.changeProgramName (1, "Renamed");
        EXPECT_EQ (processor.getProgramName (1), "Canyon: Narrow Gorge");
    }
}
