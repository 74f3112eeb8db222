/*
 * Pins fastTanh at zero, one, the saturation edge and far beyond it, then sweeps -4 to 4 for
 * overshoot. The expected 28/36 is x(27 + x²)/(27 + 9x²) at x = 1; at x = 3 that is 108/108.
 */
#include "dsp/reverb/LateOutput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace orvant;

namespace
{
    using reverb::fastTanh;

    struct TanhCase
    {
        const char* name;
        float x, y;
    };

    void PrintTo (const TanhCase& c, std::ostream* os) { *os << c.name; }

    class FastTanh : public ::testing::TestWithParam<TanhCase> {};

    TEST_P (FastTanh, FollowsTheRationalCurveAndSaturatesBeyondThree)
    {
        EXPECT_FLOAT_EQ (fastTanh (GetParam().x), GetParam().y);
    }

    INSTANTIATE_TEST_SUITE_P (Points, FastTanh, ::testing::Values (
        TanhCase { "zero", 0.0f, 0.0f },
        TanhCase { "one", 1.0f, 28.0f / 36.0f },
        TanhCase { "three", 3.0f, 1.0f },
        TanhCase { "minusThree", -3.0f, -1.0f },
        TanhCase { "ten", 10.0f, 1.0f },
        TanhCase { "minusTen", -10.0f, -1.0f }),
        [] (const auto& testInfo) { return std::string (testInfo.param.name); });

    TEST (FastTanh, NeverExceedsOneByMoreThanOneFloatStep)
    {
        const float limit = 1.0f + std::numeric_limits<float>::epsilon();

        // The fixed 1e-6 carries x through the dense floats around zero, which nextafter alone
        // would visit one by one.
        for (float x = -4.0f; x <= 4.0f; x = std::nextafter (x, 5.0f) + 1.0e-6f)
            ASSERT_LE (std::abs (fastTanh (x)), limit) << x;
    }
}
