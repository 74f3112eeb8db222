/*
 * Runs noise and sine buffers through a stereo widening stage prepared at 48 kHz and checks its
 * output samples and the depth it reports. Signals mostly go in as copies, so the untouched input
 * remains for comparison. Where the result depends on history, two stages get the same signal
 * except for the one thing under test.
 */
#include "SignalAnalysis.h"
#include "dsp/immersion/ImmersionProcessor.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

using namespace orvant;

namespace
{
    constexpr double rate = 48000.0;

    // Takes the signal by value, so the caller's buffer stays as it was; blocks of 512 keep within
    // the size the stage was prepared for.
    juce::AudioBuffer<float> process (ImmersionProcessor& stage, juce::AudioBuffer<float> signal, float depth)
    {
        TestSignals::processInBlocks (signal, 512, [&] (auto& block) { stage.process (block, depth); });
        return signal;
    }

    /** An immersion stage prepared at 48 kHz. */
    struct PreparedStage : ImmersionProcessor
    {
        PreparedStage() { prepare ({ rate, 512, 2 }); }
    };

    TEST (Immersion, IdenticalChannelsStayIdentical)
    {
        PreparedStage stage;
        auto stereo = TestSignals::noise (2, 4096);
        stereo.copyFrom (1, 0, stereo, 0, 0, 4096);

        const auto widened = process (stage, stereo, 1.0f);
        // Without this, a stage that did nothing would pass the check below.
        EXPECT_GT (TestSignals::maxAbsDifference (widened, stereo, 0), 0.0f);
        for (int i = 0; i < widened.getNumSamples(); ++i)
            ASSERT_EQ (widened.getSample (0, i), widened.getSample (1, i)) << i;
    }

    // One tone and the side gain expected for it: with widening 0.3 and tolerance 0.05 the level
    // ratio must lie between 1.25 and 1.35.
    struct BandCase
    {
        const char* name;
        double frequency;
        float widening, tolerance;
    };

    void PrintTo (const BandCase& c, std::ostream* os) { *os << c.name; }

    class SideGain : public ::testing::TestWithParam<BandCase> {};

    TEST_P (SideGain, AtFullDepthRaisesEachBandsSideSignal)
    {
        // Pure side signal (left = -right) in one band; full depth against the smallest depth
        // that still runs. The neighbouring bands' skirts leak in, hence the tolerance.
        const auto& c = GetParam();
        auto side = TestSignals::sine (2, static_cast<int> (rate * 0.8), c.frequency, rate);
        juce::FloatVectorOperations::negate (side.getWritePointer (1), side.getReadPointer (1), side.getNumSamples());

        PreparedStage full, least;
        auto wide = process (full, side, 1.0f);
        auto narrow = process (least, side, 0.001f);

        // Drops the first 14400 of 38400 samples, where the filters are still settling; the 24000
        // left hold whole cycles of each tone, 20 of them at 40 Hz.
        const int settled = static_cast<int> (rate * 0.3);
        // These buffers refer to the samples of wide and narrow without copying them, so those two
        // must outlive them.
        juce::AudioBuffer<float> wideTail (wide.getArrayOfWritePointers(), 2, settled, wide.getNumSamples() - settled);
        juce::AudioBuffer<float> narrowTail (narrow.getArrayOfWritePointers(), 2, settled, narrow.getNumSamples() - settled);

        EXPECT_NEAR (SignalAnalysis::rms (wideTail) / SignalAnalysis::rms (narrowTail), 1.0f + c.widening, c.tolerance);
    }

    INSTANTIATE_TEST_SUITE_P (Bands, SideGain, ::testing::Values (
        BandCase { "low", 40.0, 0.3f, 0.05f },
        BandCase { "mid", 632.0, 1.0f, 0.15f },
        BandCase { "high", 12000.0, 1.5f, 0.08f }),
        [] (const auto& testInfo) { return std::string (testInfo.param.name); });

    // A stage starts at the depth it is first given (after a reset too); a depth that moves later
    // ramps there.
    TEST (Immersion, StartsAtItsDepthAndRampsToANewOneOverATenthOfASecond)
    {
        PreparedStage stage;
        auto start = TestSignals::noise (2, 1);
        stage.process (start, 0.5f);
        EXPECT_EQ (stage.getCurrentDepth(), 0.5f);

        // A tenth of a second is 4800 samples, so the remaining 0.5 is covered in steps of about
        // 0.000104.
        auto one = TestSignals::noise (2, 1);
        stage.process (one, 1.0f);
        EXPECT_FLOAT_EQ (stage.getCurrentDepth(), 0.5f + 0.5f / 4800.0f);

        // With the single sample above this makes 2400, half the ramp. The tolerance is slightly
        // less than one step, so a count off by one fails.
        auto half = TestSignals::noise (2, 2399);
        process (stage, half, 1.0f);
        EXPECT_NEAR (stage.getCurrentDepth(), 0.75f, 1.0e-4f) << "halfway through the ramp";
        auto rest = TestSignals::noise (2, 2400);
        process (stage, rest, 1.0f);
        EXPECT_EQ (stage.getCurrentDepth(), 1.0f);

        // A ramp towards 1.5 would read about 1.001 after ten samples, so equality shows that the
        // depth is held at 1.
        auto over = TestSignals::noise (2, 10);
        stage.process (over, 1.5f);
        EXPECT_EQ (stage.getCurrentDepth(), 1.0f);
    }

    TEST (Immersion, BelowTheThresholdNothingRunsAndStateStaysFrozen)
    {
        const auto first = TestSignals::noise (2, 1024, 0.5f, 1);
        const auto skipped = TestSignals::noise (2, 1024, 0.5f, 2);
        const auto after = TestSignals::noise (2, 1024, 0.5f, 3);

        PreparedStage withBypass, without;
        process (withBypass, first, 0.7f);
        process (without, first, 0.7f);

        const auto bypassed = process (withBypass, skipped, 0.0005f);
        EXPECT_EQ (TestSignals::maxAbsDifference (bypassed, skipped, 0), 0.0f);
        EXPECT_EQ (TestSignals::maxAbsDifference (bypassed, skipped, 1), 0.0f);

        // Had the filters or the depth moved during the skipped stretch, the two stages would part
        // here.
        const auto a = process (withBypass, after, 0.7f);
        const auto b = process (without, after, 0.7f);
        EXPECT_EQ (TestSignals::maxAbsDifference (a, b, 0), 0.0f);
        EXPECT_EQ (TestSignals::maxAbsDifference (a, b, 1), 0.0f);
    }

    TEST (Immersion, MonoEmptyAndExtraChannelsAreLeftAlone)
    {
        PreparedStage stage;
        const auto mono = TestSignals::noise (1, 256);
        EXPECT_EQ (TestSignals::maxAbsDifference (process (stage, mono, 1.0f), mono, 0), 0.0f);

        juce::AudioBuffer<float> empty (2, 0);
        stage.process (empty, 1.0f);
        // Neither the mono nor the empty block, both at full depth, counts as the first depth the
        // stage is given.
        EXPECT_EQ (stage.getCurrentDepth(), 0.0f);

        const auto quad = TestSignals::noise (4, 256);
        const auto out = process (stage, quad, 1.0f);
        EXPECT_EQ (TestSignals::maxAbsDifference (out, quad, 2), 0.0f);
        EXPECT_EQ (TestSignals::maxAbsDifference (out, quad, 3), 0.0f);
    }
}
