/*
 * Checks the shimmer stage, which writes to a ring of 4096 samples and reads it with four voices.
 * The tests follow the read and write positions as well as the sound, because both move with the
 * length of the block and not with the signal. PreparedStage is ready at 48 kHz as soon as it is
 * built, and process() works in place, so tests copy the input when they need to compare it.
 */
#include "SignalAnalysis.h"
#include "dsp/shimmer/ShimmerProcessor.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

using namespace orvant;

namespace
{
    struct PreparedStage : ShimmerProcessor
    {
        explicit PreparedStage (juce::uint32 maximumBlock = 1024) { prepare ({ 48000.0, maximumBlock, 2 }); }

        std::array<float, 4> positions() const
        {
            return { getReadPosition (0), getReadPosition (1), getReadPosition (2), getReadPosition (3) };
        }
    };

    // The grain is 1536 samples, so 3072 is two grains. Voice 1 starts 0.4 of a grain later, at
    // 3072 + 614.4 = 3686.4, and voice 3 starts 0.35 of a grain later, at 3072 + 537.6 = 3609.6.
    const std::array<float, 4> startPositions { 3072.0f, 3072.0f + 0.4f * 1536.0f, 3072.0f, 3072.0f + 0.35f * 1536.0f };

    TEST (Shimmer, VoicesStartTwoGrainsInAfterPrepareAndReset)
    {
        PreparedStage stage;
        EXPECT_EQ (stage.positions(), startPositions);
        EXPECT_FLOAT_EQ (startPositions[1], 3686.4f);
        EXPECT_FLOAT_EQ (startPositions[3], 3609.6f);

        auto block = TestSignals::noise (2, 700);
        stage.process (block, 1.0f);
        stage.reset();
        EXPECT_EQ (stage.positions(), startPositions);
        EXPECT_EQ (stage.getWritePosition(), 0);
    }

    TEST (Shimmer, VoicesAdvanceHalfAndQuarterTheBlockWhateverTheSignal)
    {
        PreparedStage stage;

        for (int block = 0; block < 12; ++block)
        {
            const auto before = stage.positions();
            auto audio = TestSignals::noise (2, 1000, 0.5f, block);
            stage.process (audio, 1.0f);

            const std::array<float, 4> advance { 500.0f, 500.0f, 250.0f, 250.0f };
            // Adding the ring length before fmod() keeps the distance positive when a voice wraps:
            // from 4072 to 476 is 476 - 4072 + 4096 = 500. Twelve blocks take all four voices past
            // the end of the ring at least once.
            for (int v = 0; v < 4; ++v)
                EXPECT_NEAR (std::fmod (stage.getReadPosition (v) - before[static_cast<size_t> (v)] + 4096.0f, 4096.0f),
                             advance[static_cast<size_t> (v)], 1.0e-3f) << "voice " << v << " block " << block;
        }
    }

    TEST (Shimmer, SilenceInGivesSilenceOut)
    {
        PreparedStage stage;
        auto silence = TestSignals::constant (2, 8192, 0.0f);
        TestSignals::processInBlocks (silence, 1024, [&] (auto& block) { stage.process (block, 1.0f); });
        EXPECT_EQ (SignalAnalysis::peak (silence), 0.0f);
    }

    TEST (Shimmer, WidthNarrowsAndMirrorsTheImage)
    {
        PreparedStage stage;
        // These values fit a side signal scaled by -0.9: a one on the left has mid 0.5 and side
        // 0.5, giving 0.5 - 0.45 = 0.05 on its own side and 0.5 + 0.45 = 0.95 on the other. The
        // size narrows the image and the sign swaps it.
        const auto [leftOnlyL, leftOnlyR] = stage.applyWidth (1.0f, 0.0f);
        EXPECT_FLOAT_EQ (leftOnlyL, 0.05f);
        EXPECT_FLOAT_EQ (leftOnlyR, 0.95f);
        const auto [rightOnlyL, rightOnlyR] = stage.applyWidth (0.0f, 1.0f);
        EXPECT_FLOAT_EQ (rightOnlyL, 0.95f);
        EXPECT_FLOAT_EQ (rightOnlyR, 0.05f);
    }

    TEST (Shimmer, ABlockLongerThanTheRingWrapsWithinIt)
    {
        const auto input = TestSignals::noise (2, 5000);

        PreparedStage whole (5000), pieces (5000);
        auto a = input;
        whole.process (a, 1.0f);
        auto b = input;
        TestSignals::processInBlocks (b, 1000, [&] (auto& block) { pieces.process (block, 1.0f); });

        // 5000 samples go round the ring once and 904 further, so the last 904 replace the first.
        // The rings are compared, not the outputs.
        EXPECT_EQ (whole.getWritePosition(), 5000 % 4096);
        for (int ch = 0; ch < 2; ++ch)
            for (int j = 0; j < 4096; ++j)
                ASSERT_EQ (whole.getRingSample (ch, j), pieces.getRingSample (ch, j)) << ch << ":" << j;
    }

    TEST (Shimmer, UnusableCallsLeaveBlockAndStateUntouched)
    {
        PreparedStage stage;
        // Leaves the positions away from their starting values, so a call that reset the stage
        // would show below.
        auto warm = TestSignals::noise (2, 777);
        stage.process (warm, 1.0f);
        const auto positions = stage.positions();
        const int writePosition = stage.getWritePosition();

        const auto mono = TestSignals::noise (1, 256);
        auto monoOut = mono;
        stage.process (monoOut, 1.0f);
        EXPECT_EQ (TestSignals::maxAbsDifference (mono, monoOut, 0), 0.0f);

        juce::AudioBuffer<float> empty (2, 0);
        stage.process (empty, 1.0f);

        const auto quiet = TestSignals::noise (2, 256);
        auto quietOut = quiet;
        // An amount this small skips the block whole: the voices and the write position stay where
        // they are, too.
        stage.process (quietOut, 0.0005f);
        EXPECT_EQ (TestSignals::maxAbsDifference (quiet, quietOut, 0), 0.0f);
        EXPECT_EQ (TestSignals::maxAbsDifference (quiet, quietOut, 1), 0.0f);

        EXPECT_EQ (stage.positions(), positions);
        EXPECT_EQ (stage.getWritePosition(), writePosition);
    }

    TEST (Shimmer, AmountAboveOneActsAsOne)
    {
        const auto input = TestSignals::noise (2, 4096);
        PreparedStage a, b;
        auto outA = input, outB = input;
        TestSignals::processInBlocks (outA, 1024, [&] (auto& block) { a.process (block, 5.0f); });
        TestSignals::processInBlocks (outB, 1024, [&] (auto& block) { b.process (block, 1.0f); });
        EXPECT_EQ (TestSignals::maxAbsDifference (outA, outB, 0), 0.0f);
    }

    TEST (Shimmer, IdenticalChannelsGiveDifferentOutputs)
    {
        PreparedStage stage;
        auto audio = TestSignals::noise (2, 16384);
        audio.copyFrom (1, 0, audio, 0, 0, audio.getNumSamples());
        TestSignals::processInBlocks (audio, 1024, [&] (auto& block) { stage.process (block, 1.0f); });

        float difference = 0.0f;
        for (int i = 0; i < audio.getNumSamples(); ++i)
            difference = std::max (difference, std::abs (audio.getSample (0, i) - audio.getSample (1, i)));
        EXPECT_GT (difference, 1.0e-3f);
        EXPECT_TRUE (TestSignals::allFinite (audio));
    }

    // The 12 kHz input cut lies above Nyquist below 24 kHz; the layer must still be a signal there.
    TEST (Shimmer, StaysFiniteAndAudibleAtLowSampleRates)
    {
        // Nyquist is 8000, 11025 and 16000 Hz here, so the cut lies above it at the first two
        // rates and below it at the third.
        for (const double rate : { 16000.0, 22050.0, 32000.0 })
        {
            ShimmerProcessor stage;
            stage.prepare ({ rate, 512, 2 });
            auto audio = TestSignals::noise (2, static_cast<int> (rate));
            TestSignals::processInBlocks (audio, 512, [&] (auto& block) { stage.process (block, 1.0f); });

            EXPECT_TRUE (TestSignals::allFinite (audio)) << rate;
            EXPECT_GT (SignalAnalysis::rms (audio), 1.0e-3f) << rate;
            EXPECT_LT (SignalAnalysis::peak (audio), 4.0f) << rate;
        }
    }
}
