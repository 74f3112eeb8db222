#include "PortableMath.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

// Only IEEE double additions, multiplications and divisions, in a fixed order (this target never
// contracts them into fused multiply-adds): the same bits on every machine and C library.
namespace orvant
{

namespace
{
    /** Adding 1.5 * 2^52 and taking it away again rounds a double below 2^51 to the nearest integer. */
    constexpr double roundingShift = 6755399441055744.0;

    double nearestInteger (double v) noexcept { return (v + roundingShift) - roundingShift; }

    //==============================================================================
    // pi/2 in three parts of 33, 33 and 53 bits (fdlibm's): an integer below 2^20 times either of
    // the first two is exact, so x - k * pi/2 keeps its accuracy where it cancels.
    constexpr double twoOverPi = 6.36619772367581382433e-01;
    constexpr double halfPi1 = 1.57079632673412561417e+00;
    constexpr double halfPi2 = 6.07710050630396597660e-11;
    constexpr double halfPi3 = 2.02226624879595063154e-21;
    constexpr float largestTrigArgument = 1048576.0f;

    // Below this sin(x) and tan(x) round to x itself (and keep the sign of a zero).
    constexpr float tinyAngle = 1.0f / 4096.0f;

    /** x as r + quadrant * pi/2 with |r| <= pi/4. */
    struct Reduced
    {
        double r;
        unsigned quadrant;
    };

    Reduced reduce (float x) noexcept
    {
        const auto v = static_cast<double> (x);
        const double k = nearestInteger (v * twoOverPi);
        const double r = ((v - k * halfPi1) - k * halfPi2) - k * halfPi3;
        return { r, static_cast<unsigned> (static_cast<std::int64_t> (k)) & 3u };
    }

    // The Taylor series to the 17th and 18th powers: on |r| <= pi/4 what they leave out is below
    // 1e-19 of the result.
    double sinOfReduced (double r) noexcept
    {
        constexpr double s3 = -1.0 / 6.0, s5 = 1.0 / 120.0, s7 = -1.0 / 5040.0, s9 = 1.0 / 362880.0,
                         s11 = -1.0 / 39916800.0, s13 = 1.0 / 6227020800.0, s15 = -1.0 / 1307674368000.0,
                         s17 = 1.0 / 355687428096000.0;
        const double z = r * r;
        return r + r * z * (s3 + z * (s5 + z * (s7 + z * (s9 + z * (s11 + z * (s13 + z * (s15 + z * s17)))))));
    }

    double cosOfReduced (double r) noexcept
    {
        constexpr double c2 = -1.0 / 2.0, c4 = 1.0 / 24.0, c6 = -1.0 / 720.0, c8 = 1.0 / 40320.0,
                         c10 = -1.0 / 3628800.0, c12 = 1.0 / 479001600.0, c14 = -1.0 / 87178291200.0,
                         c16 = 1.0 / 20922789888000.0, c18 = -1.0 / 6402373705728000.0;
        const double z = r * r;
        return 1.0 + z * (c2 + z * (c4 + z * (c6 + z * (c8 + z * (c10 + z * (c12 + z * (c14 + z * (c16 + z * c18))))))));
    }

    bool reducible (float x) noexcept { return std::abs (x) <= largestTrigArgument; }

    /** What a function that is `first` in the first quadrant and `second` in the next is in quadrant q. */
    double inQuadrant (double first, double second, unsigned q) noexcept
    {
        const double value = (q & 1u) == 0 ? first : second;
        return (q & 2u) == 0 ? value : -value;
    }

    constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();

    //==============================================================================
    // ln 2 in two parts (fdlibm's), the first of 32 bits: k * ln2High is exact for any k used here.
    constexpr double inverseLn2 = 1.44269504088896338700e+00;
    constexpr double ln2High = 6.93147180369123816490e-01;
    constexpr double ln2Low = 1.90821492927058770002e-10;
    constexpr double ln10 = 2.30258509299404568402e+00;

    // Past these e^t is infinite, or zero, as a float.
    constexpr double overflowsFloat = 89.0, underflowsFloat = -104.0;

    double powerOfTwo (int k) noexcept
    {
        const auto bits = static_cast<std::uint64_t> (k + 1023) << 52;
        double value;
        std::memcpy (&value, &bits, sizeof (value));
        return value;
    }

    /** e^t for a t whose result the caller rounds to float. */
    double expForFloat (double t) noexcept
    {
        if (t > overflowsFloat)
            return std::numeric_limits<double>::infinity();

        if (t < underflowsFloat)
            return 0.0;

        const double k = nearestInteger (t * inverseLn2);
        const double r = (t - k * ln2High) - k * ln2Low;

        // The Taylor series to the 13th power: on |r| <= ln(2) / 2 what it leaves out is below 4e-18.
        constexpr double e2 = 1.0 / 2.0, e3 = 1.0 / 6.0, e4 = 1.0 / 24.0, e5 = 1.0 / 120.0, e6 = 1.0 / 720.0,
                         e7 = 1.0 / 5040.0, e8 = 1.0 / 40320.0, e9 = 1.0 / 362880.0, e10 = 1.0 / 3628800.0,
                         e11 = 1.0 / 39916800.0, e12 = 1.0 / 479001600.0, e13 = 1.0 / 6227020800.0;
        // Horner's scheme in two halves: the same operations in the same order as one expression.
        const double inner = e7 + r * (e8 + r * (e9 + r * (e10 + r * (e11 + r * (e12 + r * e13)))));
        const double series = 1.0 + r * (1.0 + r * (e2 + r * (e3 + r * (e4 + r * (e5 + r * (e6 + r * inner))))));
        return series * powerOfTwo (static_cast<int> (k));
    }
}

namespace PortableMath
{
    float sin (float x) noexcept
    {
        if (! reducible (x))
            return notANumber;

        if (std::abs (x) < tinyAngle)
            return x;

        const auto [r, quadrant] = reduce (x);
        return static_cast<float> (inQuadrant (sinOfReduced (r), cosOfReduced (r), quadrant));
    }

    float cos (float x) noexcept
    {
        if (! reducible (x))
            return notANumber;

        const auto [r, quadrant] = reduce (x);
        return static_cast<float> (inQuadrant (cosOfReduced (r), -sinOfReduced (r), quadrant));
    }

    float tan (float x) noexcept
    {
        if (! reducible (x))
            return notANumber;

        if (std::abs (x) < tinyAngle)
            return x;

        const auto [r, quadrant] = reduce (x);
        const double s = sinOfReduced (r), c = cosOfReduced (r);
        return static_cast<float> ((quadrant & 1u) == 0 ? s / c : -c / s);
    }

    float exp (float x) noexcept
    {
        if (std::isnan (x))
            return x;

        return static_cast<float> (expForFloat (static_cast<double> (x)));
    }

    float decibelsToGain (float dB, float minusInfinityDb) noexcept
    {
        return dB > minusInfinityDb ? static_cast<float> (expForFloat (static_cast<double> (dB * 0.05f) * ln10)) : 0.0f;
    }
}

} // namespace orvant
