/*
 * Checks the saturation stage in its parts and as a whole: the clip limits for a drive and hue,
 * the single-sample path through applySaturation(), and process() on whole blocks. The stage keeps
 * an envelope and filter memory that run on from sample to sample, from channel 0 to channel 1 and
 * into the next block. The tests of bad input therefore give two stages the same calls in the same
 * order, so a difference can come only from the samples.
 */
#include "dsp/saturation/SaturationProcessor.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <limits>

using namespace orvant;

namespace
{
    struct PreparedStage : SaturationProcessor
    {
        PreparedStage() { prepare ({ 48000.0, 512, 2 }); }
    };

    struct LimitCase
    {
        const char* name;
        float hue, drive, positive, negative;
    };

    void PrintTo (const LimitCase& c, std::ostream* os) { *os << c.name; }

    class ClipLimits : public ::testing::TestWithParam<LimitCase> {};

    TEST_P (ClipLimits, FollowDriveAndTiltWithHue)
    {
        const auto& c = GetParam();
        PreparedStage stage;
        stage.setHue (c.hue);
        // Both limits come back as sizes above zero, the negative one without its sign.
        const auto [positive, negative] = stage.clipLimits (c.drive);
        EXPECT_FLOAT_EQ (positive, c.positive);
        EXPECT_FLOAT_EQ (negative, c.negative);
    }

    // At drive 1 both limits are 0.4, and the side that hue favours is doubled to 0.8. Drive 10
    // brings them down to 0.085, and at 40 they stop at 0.05. A hue outside 0 to 1 acts as the
    // nearer end.
    INSTANTIATE_TEST_SUITE_P (Settings, ClipLimits, ::testing::Values (
        LimitCase { "neutralAtUnityDrive", 0.5f, 1.0f, 0.4f, 0.4f },
        LimitCase { "brightGivesTheNegativeSideDoubleHeadroom", 1.0f, 1.0f, 0.4f, 0.8f },
        LimitCase { "darkGivesThePositiveSideDoubleHeadroom", 0.0f, 1.0f, 0.8f, 0.4f },
        LimitCase { "fullDrive", 0.5f, 10.0f, 0.085f, 0.085f },
        LimitCase { "thresholdNeverBelowFiveHundredths", 0.5f, 40.0f, 0.05f, 0.05f },
        LimitCase { "hueAboveRangeActsAsBright", 1.5f, 1.0f, 0.4f, 0.8f },
        LimitCase { "hueBelowRangeActsAsDark", -1.0f, 1.0f, 0.8f, 0.4f }),
        [] (const auto& testInfo) { return std::string (testInfo.param.name); });

    TEST (Saturation, AfterTheInputStopsTheOutputFadesByAboutTenPerSample)
    {
        PreparedStage stage;
        // The 64 equal samples raise the envelope, which is what still sounds once the input is
        // zero. The first output after them must be above zero, as it is the first divisor below.
        for (int i = 0; i < 64; ++i)
            stage.applySaturation (0.5f, 5.0f);

        float previous = stage.applySaturation (0.0f, 5.0f);
        EXPECT_GT (previous, 0.0f);

        // Each output is about 0.099 of the last, so after five passes it is near a
        // hundred-thousandth of the first.
        for (int i = 0; i < 5; ++i)
        {
            const float next = stage.applySaturation (0.0f, 5.0f);
            EXPECT_GE (next, 0.0f);
            EXPECT_NEAR (next / previous, 0.1f * std::sqrt (0.98f), 1.0e-4f);   // 0.1 of the envelope, which loses sqrt (0.98)
            previous = next;
        }
    }

    // A NaN or infinity is heard as silence at its sample: the stage carries on exactly as it
    // would with a zero there, in that block and the next.
    TEST (Saturation, NonFiniteInputIsTakenAsSilenceThere)
    {
        PreparedStage stage, zeroedStage;
        auto buffer = TestSignals::noise (2, 512, 0.3f);
        auto zeroed = buffer;
        buffer.setSample (0, 100, std::numeric_limits<float>::quiet_NaN());
        buffer.setSample (1, 50, std::numeric_limits<float>::infinity());
        zeroed.setSample (0, 100, 0.0f);
        zeroed.setSample (1, 50, 0.0f);

        stage.process (buffer, 7.2f, -16.0f);
        zeroedStage.process (zeroed, 7.2f, -16.0f);
        EXPECT_TRUE (TestSignals::identical (buffer, zeroed));

        // The second block is clean for both stages, so a difference here would mean that the bad
        // samples had left a trace in the envelope or filters.
        auto later = TestSignals::noise (2, 512, 0.3f, 9);
        auto laterAfterZeroed = later;
        stage.process (later, 7.2f, -16.0f);
        zeroedStage.process (laterAfterZeroed, 7.2f, -16.0f);
        EXPECT_TRUE (TestSignals::identical (later, laterAfterZeroed));
        EXPECT_GT (later.getMagnitude (0, 0, 512), 0.0f);
    }

    struct BadSampleCase
    {
        const char* name;
        float left, right;
    };

    void PrintTo (const BadSampleCase& c, std::ostream* os) { *os << c.name; }

    class BadSamples : public ::testing::TestWithParam<BadSampleCase> {};

    // The envelope forgets where it started within a few samples and the tilt's memory is short,
    // so a second after a bad burst the stage gives what it gives without one.
    TEST_P (BadSamples, ABurstIsForgottenWithinASecond)
    {
        constexpr int blockSize = 512, blocks = 94;   // a second at 48 kHz
        PreparedStage clean, hit;
        juce::AudioBuffer<float> cleanBlock, hitBlock;

        for (int b = 0; b < blocks; ++b)
        {
            cleanBlock = TestSignals::noise (2, blockSize, 0.3f, b);
            hitBlock = cleanBlock;

            // Only 300 samples of the first block are bad; the other 93 blocks are the same for
            // both stages and give the state time to recover.
            if (b == 0)
                for (int i = 100; i < 400; ++i)
                {
                    hitBlock.setSample (0, i, GetParam().left);
                    hitBlock.setSample (1, i, GetParam().right);
                }

            clean.process (cleanBlock, 7.2f, -16.0f);
            hit.process (hitBlock, 7.2f, -16.0f);
            ASSERT_TRUE (TestSignals::allFinite (hitBlock)) << "block " << b;
        }

        // The clean signal must be far louder than the difference of 0.0001 allowed below, or the
        // match would say little.
        EXPECT_GT (cleanBlock.getRMSLevel (0, 0, blockSize), 0.01f);
        EXPECT_LT (TestSignals::maxAbsDifference (cleanBlock, hitBlock, 0), 1.0e-4f);
        EXPECT_LT (TestSignals::maxAbsDifference (cleanBlock, hitBlock, 1), 1.0e-4f);
    }

    // 2.0e20 is finite, but its square is 4.0e40, above the largest float of about 3.4e38, so a
    // test for finite input alone does not keep the square from overflowing.
    INSTANTIATE_TEST_SUITE_P (Bursts, BadSamples, ::testing::Values (
        BadSampleCase { "nonFinite", std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity() },
        BadSampleCase { "squaresOverflow", 2.0e20f, -3.0e20f },
        BadSampleCase { "largestFloats", std::numeric_limits<float>::max(), -std::numeric_limits<float>::max() }),
        [] (const auto& testInfo) { return std::string (testInfo.param.name); });

    TEST (Saturation, OutputNeverLeavesPlusMinusTwo)
    {
        PreparedStage stage;
        auto loud = TestSignals::noise (2, 4096, 1.0e6f);
        stage.process (loud, 10.0f, 24.0f);
        EXPECT_LE (loud.getMagnitude (0, 4096), 2.0f);
    }

    TEST (Saturation, ProcessesEveryChannelWhateverTheCount)
    {
        // The stage is prepared for two channels and is given fewer and then more.
        for (int channels : { 1, 3 })
        {
            PreparedStage stage;
            const auto input = TestSignals::noise (channels, 256, 0.3f);
            auto output = input;
            stage.process (output, 5.0f, 0.0f);

            for (int ch = 0; ch < channels; ++ch)
                EXPECT_GT (TestSignals::maxAbsDifference (input, output, ch), 0.0f) << channels << ":" << ch;
        }
    }

    TEST (Saturation, StateCarriesFromBlockToBlockAndChannelToChannel)
    {
        PreparedStage stage;
        const auto input = TestSignals::noise (2, 256, 0.3f);
        auto first = input, second = input;
        stage.process (first, 5.0f, 0.0f);
        stage.process (second, 5.0f, 0.0f);
        EXPECT_GT (TestSignals::maxAbsDifference (first, second, 0), 0.0f);

        // Channel 1 starts from the envelope and filters channel 0 left behind.
        PreparedStage other;
        auto same = TestSignals::noise (2, 256, 0.3f);
        // With the same samples in both channels, a difference between them can come only from the
        // state that channel 0 passes on.
        same.copyFrom (1, 0, same, 0, 0, 256);
        other.process (same, 5.0f, 0.0f);
        float channelDifference = 0.0f;
        for (int i = 0; i < 256; ++i)
            channelDifference = std::max (channelDifference, std::abs (same.getSample (0, i) - same.getSample (1, i)));
        EXPECT_GT (channelDifference, 0.0f);
    }
}
