#include "core/PluginProcessor.h"
#include "support/AllocationCounter.h"
#include "support/ProcessorParameters.h"
#include "support/TestSignals.h"
#include "SignalAnalysis.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

using namespace orvant;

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

    struct BurstCase
    {
        const char* name;
        std::array<float, 3> samples;   // repeated across the burst, staggered between the channels
        std::array<float, 3> likewise;  // an ordinary burst the plug-in must treat it as
    };

    void PrintTo (const BurstCase& c, std::ostream* os) { *os << c.name; }

    class BadInputBurst : public ::testing::TestWithParam<BurstCase> {};

    // NaN and infinity from a broken upstream plug-in are silence; finite samples far beyond full
    // scale are a very loud input, taken at +60 dBFS. Neither may reach the speakers as non-finite
    // values, and a second later every style sounds as it does after the ordinary burst it stands
    // for: no stage left stuck or silent.
    TEST_P (BadInputBurst, SoundsLikeTheOrdinaryBurstItStandsForASecondLater)
    {
        constexpr double sampleRate = 48000.0;
        constexpr int blockSize = 480, burstSamples = 32;
        const int second = static_cast<int> (sampleRate);

        for (int style = 0; style < 3; ++style)
        {
            SCOPED_TRACE (testing::Message() << "style " << style);

            auto make = [&] (const std::array<float, 3>& burst)
            {
                ORVANTAudioProcessor processor;
                processor.setPlayConfigDetails (2, 2, sampleRate, blockSize);
                set (processor, "style", static_cast<float> (style));
                processor.prepareToPlay (sampleRate, blockSize);
                set (processor, "mix", 1.0f);   // the wet signal alone: the dry would hide a silenced reverb

                auto signal = TestSignals::sine (2, 6 * second, 220.0, sampleRate, 0.3f);
                signal.addFrom (0, 0, TestSignals::noise (1, 6 * second, 0.1f), 0, 0, 6 * second);

                for (int i = 2 * second; i < 2 * second + burstSamples; ++i)
                    for (int ch = 0; ch < 2; ++ch)
                        signal.setSample (ch, i, burst[static_cast<size_t> ((i + ch) % 3)]);

                juce::MidiBuffer midi;
                TestSignals::processInBlocks (signal, blockSize, [&] (auto& block) { processor.processBlock (block, midi); });
                return signal;
            };

            const auto ordinary = make (GetParam().likewise);
            const auto hit = make (GetParam().samples);

            ASSERT_TRUE (TestSignals::allFinite (hit));

            const float ordinaryLevel = rms (ordinary, 3 * second, second);
            const float hitLevel = rms (hit, 3 * second, second);
            EXPECT_GT (hitLevel, 0.8f * ordinaryLevel);
            EXPECT_LT (hitLevel, 1.25f * ordinaryLevel);
        }
    }

    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float infinity = std::numeric_limits<float>::infinity();
    constexpr float largest = std::numeric_limits<float>::max();
    constexpr float plus60dB = 1000.0f;

    INSTANTIATE_TEST_SUITE_P (Bursts, BadInputBurst, ::testing::Values (
        BurstCase { "nonFinite", {{ nan, infinity, -infinity }}, {{ 0.0f, 0.0f, 0.0f }} },
        BurstCase { "beyondTheEnvelopesSquares", {{ 2.0e20f, -3.0e20f, 1.0e25f }}, {{ plus60dB, -plus60dB, plus60dB }} },
        BurstCase { "largestFloats", {{ largest, -largest, largest }}, {{ plus60dB, -plus60dB, plus60dB }} }),
        [] (const auto& testInfo) { return std::string (testInfo.param.name); });
}
