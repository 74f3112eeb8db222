// The biquad designs the stages are built from: JUCE's designs, operation for operation, so they
// differ from the framework's only where the C library's sine, cosine and tangent round otherwise.
#include "dsp/primitives/FilterDesign.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>

using namespace orvant;

namespace
{
    using Framework = juce::dsp::IIR::ArrayCoefficients<float>;

    struct Design
    {
        const char* name;
        std::function<FilterDesign::Biquad (double, float, float, float)> ours, framework;
    };

    class Designs : public ::testing::TestWithParam<Design> {};

    // Across rates, frequencies, Qs and gains: every coefficient within a few parts in ten million of
    // the framework's (a last bit of a sine or tangent, carried through the design's arithmetic).
    TEST_P (Designs, AreTheFrameworksToWithinTheCLibrarysRounding)
    {
        const auto& design = GetParam();

        for (const double rate : { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 })
            for (const float frequency : { 20.0f, 250.0f, 1000.0f, 8000.0f, 10000.0f })
                for (const float q : { 0.5f, FilterDesign::butterworthQ, 4.0f })
                    for (const float gain : { 0.1f, 1.0f, 4.0f })
                    {
                        const auto ours = design.ours (rate, frequency, q, gain);
                        const auto theirs = design.framework (rate, frequency, q, gain);

                        for (size_t i = 0; i < ours.size(); ++i)
                            ASSERT_NEAR (ours[i], theirs[i], 4.0e-7f * std::max (1.0f, std::abs (theirs[i])))
                                << design.name << " at " << rate << " Hz, " << frequency << " Hz, Q " << q << ", gain " << gain << ": coefficient " << i;
                    }
    }

    INSTANTIATE_TEST_SUITE_P (FilterDesign, Designs, ::testing::Values (
        Design { "lowPass", [] (double r, float f, float q, float) { return FilterDesign::lowPass (r, f, q); },
                 [] (double r, float f, float q, float) { return Framework::makeLowPass (r, f, q); } },
        Design { "highPass", [] (double r, float f, float q, float) { return FilterDesign::highPass (r, f, q); },
                 [] (double r, float f, float q, float) { return Framework::makeHighPass (r, f, q); } },
        Design { "allPass", [] (double r, float f, float q, float) { return FilterDesign::allPass (r, f, q); },
                 [] (double r, float f, float q, float) { return Framework::makeAllPass (r, f, q); } },
        Design { "notch", [] (double r, float f, float q, float) { return FilterDesign::notch (r, f, q); },
                 [] (double r, float f, float q, float) { return Framework::makeNotch (r, f, q); } },
        Design { "peak", [] (double r, float f, float q, float g) { return FilterDesign::peak (r, f, q, g); },
                 [] (double r, float f, float q, float g) { return Framework::makePeakFilter (r, f, q, g); } },
        Design { "lowShelf", [] (double r, float f, float q, float g) { return FilterDesign::lowShelf (r, f, q, g); },
                 [] (double r, float f, float q, float g) { return Framework::makeLowShelf (r, f, q, g); } },
        Design { "highShelf", [] (double r, float f, float q, float g) { return FilterDesign::highShelf (r, f, q, g); },
                 [] (double r, float f, float q, float g) { return Framework::makeHighShelf (r, f, q, g); } }),
        [] (const auto& testInfo) { return std::string (testInfo.param.name); });

    /** The design's gain at a frequency, from its coefficients as the filter normalises them. */
    double gainAt (const FilterDesign::Biquad& c, double rate, double frequency)
    {
        const auto z = std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * frequency / rate);
        const auto numerator = static_cast<double> (c[0]) + static_cast<double> (c[1]) * z + static_cast<double> (c[2]) * z * z;
        const auto denominator = static_cast<double> (c[3]) + static_cast<double> (c[4]) * z + static_cast<double> (c[5]) * z * z;
        return std::abs (numerator / denominator);
    }

    // What each design is for, read off its response: the default Q's -3 dB at the corner, the
    // shelves' gain on their own side, the peak's at its centre, the notch's zero.
    TEST (FilterDesign, ResponsesAreTheDesignedOnes)
    {
        constexpr double rate = 48000.0;
        const double corner = 1.0 / std::sqrt (2.0);

        EXPECT_NEAR (gainAt (FilterDesign::lowPass (rate, 1000.0f), rate, 1.0), 1.0, 1.0e-5);
        EXPECT_NEAR (gainAt (FilterDesign::lowPass (rate, 1000.0f), rate, 1000.0), corner, 1.0e-5);
        EXPECT_NEAR (gainAt (FilterDesign::highPass (rate, 1000.0f), rate, 1000.0), corner, 1.0e-5);
        EXPECT_NEAR (gainAt (FilterDesign::highPass (rate, 1000.0f), rate, 23999.0), 1.0, 1.0e-4);
        EXPECT_NEAR (gainAt (FilterDesign::allPass (rate, 1000.0f), rate, 3000.0), 1.0, 1.0e-5);
        EXPECT_NEAR (gainAt (FilterDesign::notch (rate, 1000.0f, 2.0f), rate, 1000.0), 0.0, 1.0e-3);
        EXPECT_NEAR (gainAt (FilterDesign::peak (rate, 1000.0f, 1.0f, 4.0f), rate, 1000.0), 4.0, 1.0e-4);
        EXPECT_NEAR (gainAt (FilterDesign::lowShelf (rate, 250.0f, FilterDesign::butterworthQ, 2.0f), rate, 1.0), 2.0, 1.0e-3);
        EXPECT_NEAR (gainAt (FilterDesign::highShelf (rate, 8000.0f, FilterDesign::butterworthQ, 0.5f), rate, 23999.0), 0.5, 1.0e-3);
    }
}
