/*
 * Loads a VST3 or LV2 bundle at one of two block sizes, warms it up, then counts heap allocations
 * while blocks of changing length run under constant automation. SetUp must load and prepare the
 * plug-in before the test body may reach it through plugin(), and TearDown releases it. Each
 * counted input is copied first, so the test can also show that the plug-in altered the audio.
 */
#include "HostedPlugin.h"
#include "dsp/primitives/ExactlyEqual.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

// The built bundles' audio callback as a host calls it: through the format's wrapper, not only
// our processBlock. Whatever sits between the host's call and ours runs on the host's audio
// thread too, so it must not touch the heap either.
namespace
{
    struct HostCase
    {
        const char* name;
        const char* bundle;
        int blockSize;
    };

    void PrintTo (const HostCase& hostCase, std::ostream* out) { *out << hostCase.name; }

    class HostedAudioThread : public ::testing::TestWithParam<HostCase>
    {
    protected:
        static constexpr double sampleRate = 48000.0;
        static constexpr int warmUpBlocks = 8;
        static constexpr int countedBlocks = 64;

        void SetUp() override
        {
            if (! AllocationCounter::isAvailable())
                GTEST_SKIP() << "allocation counting is off in sanitizer builds";

            juce::String error;
            hosted = HostedPlugin::load (juce::File (GetParam().bundle), sampleRate, GetParam().blockSize, error);
            ASSERT_NE (hosted, nullptr) << error;
            plugin().prepareToPlay (sampleRate, GetParam().blockSize);
        }

        void TearDown() override
        {
            // TearDown still runs after SetUp skips or fails, and hosted is then null.
            if (hosted != nullptr)
                plugin().releaseResources();
        }

        juce::AudioPluginInstance& plugin() { return hosted->instance(); }

        static void fillWithTone (juce::AudioBuffer<float>& block, int blockIndex)
        {
            // The phase counts in full blocks: at 64 samples, block 2 starts at sample 128. Both
            // channels get the same tone.
            for (int channel = 0; channel < block.getNumChannels(); ++channel)
                for (int i = 0; i < block.getNumSamples(); ++i)
                    block.setSample (channel, i, 0.25f * std::sin (0.03f * static_cast<float> (blockIndex * block.getNumSamples() + i)));
        }

        static bool changedBy (const juce::AudioBuffer<float>& before, const juce::AudioBuffer<float>& after)
        {
            // Loops over the length of after, so a block of no samples counts as unchanged.
            for (int channel = 0; channel < after.getNumChannels(); ++channel)
                for (int i = 0; i < after.getNumSamples(); ++i)
                    if (! orvant::exactlyEqual (after.getSample (channel, i), before.getSample (channel, i)))
                        return true;

            return false;
        }

        /** The host's automation, which the wrapper hands to the plug-in inside the callback. */
        void automateEveryParameter (int blockIndex)
        {
            // Values step through 0.0 to 1.0 in tenths: parameter 3 gets 0.3 in block 0, 1.0 in
            // block 1 (10 % 11) and 0.6 in block 2 (17 % 11). As 7 and 11 share no factor, eleven
            // blocks take a parameter through all eleven values.
            for (auto* parameter : plugin().getParameters())
                parameter->setValue (static_cast<float> ((blockIndex * 7 + parameter->getParameterIndex()) % 11) / 10.0f);
        }

        std::unique_ptr<HostedPlugin> hosted;
    };

    TEST_P (HostedAudioThread, TheWrappersCallbackAllocatesNothing)
    {
        juce::AudioBuffer<float> block (2, GetParam().blockSize);
        juce::MidiBuffer midi;

        // The first calls may size the host's own buffers.
        for (int i = 0; i < warmUpBlocks; ++i)
        {
            fillWithTone (block, i);
            plugin().processBlock (block, midi);
        }

        // Hosts send shorter blocks than they prepared for, and VST3 hosts blocks of no samples
        // to hand on parameter changes alone.
        const int full = GetParam().blockSize;
        // For 512 these are 512, 1, 170 and 0 samples, cycled so that each length comes up 16
        // times in 64 blocks.
        const std::array<int, 4> lengths { full, 1, full / 3, 0 };

        std::size_t allocations = 0;
        int blocksChanged = 0;
        juce::AudioBuffer<float> sent (2, full);

        for (int i = 0; i < countedBlocks; ++i)
        {
            // Warm-up sent only full blocks without automation, so an allocation caused by the
            // first short block or parameter change is still counted.
            fillWithTone (block, warmUpBlocks + i);
            automateEveryParameter (i);
            // Refers to the samples of block without copying them, so the plug-in writes into
            // block, which is refilled on the next pass.
            juce::AudioBuffer<float> part (block.getArrayOfWritePointers(), 2, lengths[static_cast<size_t> (i) % lengths.size()]);
            sent.makeCopyOf (part, true);

            {
                // The scope holds little besides processBlock, keeping the test's own buffer work
                // and comparison out of the count.
                AllocationCounter counter;
                plugin().processBlock (part, midi);
                allocations += counter.count();
            }

            if (changedBy (sent, part))
                ++blocksChanged;
        }

        EXPECT_EQ (allocations, 0u) << "over " << countedBlocks << " blocks";
        // Guards against a hollow pass: a plug-in that returned early would allocate nothing too.
        EXPECT_GT (blocksChanged, 0) << "the plug-in never touched the sound: nothing was counted";
    }

    INSTANTIATE_TEST_SUITE_P (Bundles, HostedAudioThread,
                              ::testing::Values (HostCase { "vst3At512", ORVANT_VST3_BUNDLE, 512 },
                                                 HostCase { "vst3At64", ORVANT_VST3_BUNDLE, 64 },
                                                 HostCase { "lv2At512", ORVANT_LV2_BUNDLE, 512 },
                                                 HostCase { "lv2At64", ORVANT_LV2_BUNDLE, 64 }),
                              [] (const auto& testInfo) { return std::string (testInfo.param.name); });
}
