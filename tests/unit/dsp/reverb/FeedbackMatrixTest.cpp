/*
 * Checks the gain that the feedback matrix gives each loop line for a decay time, with its limits
 * and its threshold for change, and then the matrix itself. The gain depends on the average line
 * length in seconds, which LoopLines works out for the sample rate and the tests pass on.
 */
#include "dsp/reverb/FeedbackMatrix.h"
#include "dsp/reverb/LoopLines.h"

#include <gtest/gtest.h>

using namespace orvant;

namespace
{
    const float averageAt48k = reverb::LoopLines::averageNominalSeconds (48000.0);

    struct GainCase
    {
        const char* name;
        double rate;
        float decaySeconds, expectedGain;
    };

    void PrintTo (const GainCase& c, std::ostream* os) { *os << c.name; }

    class FeedbackGain : public ::testing::TestWithParam<GainCase> {};

    TEST_P (FeedbackGain, TakesTheAverageLineDownSixtyDecibelsInTheDecayTime)
    {
        const auto& c = GetParam();
        reverb::FeedbackMatrix matrix;
        // A trip round the loop lasts the average line, so the gain is 10 ^ (-3 * average /
        // decay). At 48 kHz the average is 0.0571 s: ten seconds give 10 ^ -0.01713, or 0.96132,
        // and five seconds its square.
        matrix.setDecayTime (c.decaySeconds, reverb::LoopLines::averageNominalSeconds (c.rate));

        for (size_t l = 0; l < 16; ++l)
            EXPECT_NEAR (matrix.lineGain (l), c.expectedGain, 5.0e-5f) << l;
    }

    INSTANTIATE_TEST_SUITE_P (Decays, FeedbackGain, ::testing::Values (
        GainCase { "tenSeconds", 48000.0, 10.0f, 0.96132f },
        GainCase { "fiveSeconds", 48000.0, 5.0f, 0.92414f },
        GainCase { "thirtySeconds", 48000.0, 30.0f, 0.98694f },
        GainCase { "tenSecondsAt44k1", 44100.0, 10.0f, 0.96132f },
        GainCase { "aboveMaximumActsAsThirty", 48000.0, 45.0f, 0.98694f }),
        [] (const auto& testInfo) { return std::string (testInfo.param.name); });

    TEST (FeedbackGain, ATenthOfASecondIsTheClampedShortest)
    {
        reverb::FeedbackMatrix a, b;
        a.setDecayTime (0.05f, averageAt48k);
        b.setDecayTime (0.1f, averageAt48k);
        EXPECT_EQ (a.lineGain (0), b.lineGain (0));
    }

    TEST (FeedbackGain, ChangesUnderOneHundredthOfASecondAreIgnored)
    {
        reverb::FeedbackMatrix matrix;
        matrix.setDecayTime (5.0f, averageAt48k);
        const float gain = matrix.lineGain (0);
        // 5.005 is within 0.01 of the 5 seconds in force and keeps the gain; 5.02 is 0.02 away and
        // changes it.
        matrix.setDecayTime (5.005f, averageAt48k);
        EXPECT_EQ (matrix.lineGain (0), gain);
        matrix.setDecayTime (5.02f, averageAt48k);
        EXPECT_NE (matrix.lineGain (0), gain);
    }

    TEST (FeedbackMatrix, IsTheSymmetricOrthogonalHouseholderReflection)
    {
        const reverb::FeedbackMatrix r;

        EXPECT_NEAR (r.entry (0, 0), -0.8893f, 1.0e-4f);
        EXPECT_NEAR (r.entry (0, 5), 0.1181f, 1.0e-4f);
        EXPECT_NEAR (r.entry (5, 0), 0.1181f, 1.0e-4f);
        EXPECT_NEAR (r.entry (7, 7), 0.9926f, 1.0e-4f);
        EXPECT_NEAR (r.entry (3, 9), -0.0074f, 1.0e-4f);

        for (size_t i = 0; i < 16; ++i)
            for (size_t j = 0; j < 16; ++j)
            {
                // The matrix is symmetric, so its product with itself must be the identity. Such a
                // matrix keeps the energy that passes through it and leaves the decay to the line
                // gains.
                float product = 0.0f;
                for (size_t k = 0; k < 16; ++k)
                    product += r.entry (i, k) * r.entry (k, j);

                EXPECT_NEAR (product, i == j ? 1.0f : 0.0f, 1.0e-6f) << i << "," << j;
            }
    }
}
