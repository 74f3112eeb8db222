#include "PluginProcessor.h"
#include "helpers/AllocationCounter.h"
#include "helpers/ProcessorParameters.h"
#include "helpers/TestSignals.h"
#include "SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    using ProcessorParameters::set;

    // Dry (up to 1) plus a wet signal that the engine's soft clipper holds near 1 before the
    // style gain and the shimmer layer: anything far beyond this is a fault, not a loud reverb.
    constexpr float outputBound = 4.0f;

    struct HostShape
    {
        double sampleRate;
        int channels;
        int announcedBlock;
        int sentBlock;
    };

    /** Runs a few blocks of noise through a processor the way a host of this shape would,
        switching the style every block so every route meets the shape. */
    void runHost (const HostShape& host, std::size_t& countedAllocations, juce::AudioBuffer<float>& output)
    {
        ORVANTAudioProcessor processor;
        processor.setPlayConfigDetails (host.channels, host.channels, host.sampleRate, host.announcedBlock);
        processor.prepareToPlay (host.sampleRate, host.announcedBlock);
        set (processor, "mix", 0.5f);
        set (processor, "depth", 0.8f);

        juce::MidiBuffer midi;
        constexpr int blocks = 6;
        auto signal = TestSignals::noise (host.channels, host.sentBlock * blocks, 0.9f);
        std::size_t allocations = 0;

        // A block longer than announced may grow the scratch space once, in the first round of styles.
        const int firstCountedBlock = host.sentBlock > host.announcedBlock ? 3 : 0;

        for (int b = 0; b < blocks; ++b)
        {
            set (processor, "style", static_cast<float> (b % 3));
            juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), host.channels, b * host.sentBlock, host.sentBlock);

            AllocationCounter counter;
            processor.processBlock (block, midi);

            if (b >= firstCountedBlock)
                allocations += counter.count();
        }

        countedAllocations = allocations;
        output.makeCopyOf (signal);
    }

    // Every sample rate, block size and channel count a host may choose; the sanitizer pass
    // runs the same table for reads and writes out of bounds.
    TEST (HostExtremes, EveryRateBlockAndLayoutStaysFiniteBoundedAndAllocationFree)
    {
        const std::array<double, 6> rates { 22050.0, 44100.0, 88200.0, 176400.0, 192000.0, 384000.0 };
        const std::array<int, 5> blocks { 0, 1, 7, 4096, 8192 };
        const std::array<int, 4> layouts { 1, 2, 4, 8 };

        std::vector<HostShape> shapes;
        for (auto rate : rates)
        {
            for (auto block : blocks)
                shapes.push_back ({ rate, 2, juce::jmax (1, block), block });

            for (auto channels : layouts)
                shapes.push_back ({ rate, channels, 512, 512 });

            // A host that sends more than it announced.
            shapes.push_back ({ rate, 2, 64, 8192 });
        }

        for (const auto& host : shapes)
        {
            SCOPED_TRACE (testing::Message() << host.sampleRate << " Hz, " << host.channels << " channels, announced "
                                             << host.announcedBlock << ", sent " << host.sentBlock);
            std::size_t allocations = 0;
            juce::AudioBuffer<float> output;
            runHost (host, allocations, output);

            EXPECT_TRUE (TestSignals::allFinite (output));
            EXPECT_LE (SignalAnalysis::peak (output), outputBound);

            if (AllocationCounter::isAvailable())
            {
                EXPECT_EQ (allocations, 0u);
            }
        }
    }

    float rms (const juce::AudioBuffer<float>& signal, int start, int length)
    {
        juce::AudioBuffer<float> part (2, length);
        for (int ch = 0; ch < 2; ++ch)
            part.copyFrom (ch, 0, signal, ch, start, length);

        return SignalAnalysis::rms (part);
    }

    // NaN and infinity from a broken upstream plug-in must not reach the speakers nor silence
    // the reverb for the rest of the session.
    TEST (HostExtremes, NonFiniteBurstLeavesTheOutputFiniteAndTheReverbRecovers)
    {
        constexpr double sampleRate = 48000.0;
        constexpr int blockSize = 480;
        const int second = static_cast<int> (sampleRate);

        for (int style = 0; style < 3; ++style)
        {
            SCOPED_TRACE (testing::Message() << "style " << style);

            auto make = [&] (bool withBurst)
            {
                ORVANTAudioProcessor processor;
                processor.setPlayConfigDetails (2, 2, sampleRate, blockSize);
                set (processor, "style", static_cast<float> (style));
                processor.prepareToPlay (sampleRate, blockSize);
                set (processor, "mix", 0.7f);

                auto signal = TestSignals::sine (2, 6 * second, 220.0, sampleRate, 0.3f);
                signal.addFrom (0, 0, TestSignals::noise (1, 6 * second, 0.1f), 0, 0, 6 * second);

                if (withBurst)
                {
                    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                          -std::numeric_limits<float>::infinity() };

                    for (int i = 2 * second; i < 2 * second + 2000; ++i)
                        for (int ch = 0; ch < 2; ++ch)
                            signal.setSample (ch, i, bad[(i + ch) % 3]);
                }

                juce::MidiBuffer midi;
                TestSignals::processInBlocks (signal, blockSize, [&] (auto& block) { processor.processBlock (block, midi); });
                return signal;
            };

            const auto clean = make (false);
            const auto hit = make (true);

            ASSERT_TRUE (TestSignals::allFinite (hit));

            // A second after the burst the music and its reverb sound as loud as without it.
            const float cleanLevel = rms (clean, 4 * second, second);
            const float hitLevel = rms (hit, 4 * second, second);
            EXPECT_GT (hitLevel, 0.5f * cleanLevel);
            EXPECT_LT (hitLevel, 2.0f * cleanLevel);
        }
    }
}
