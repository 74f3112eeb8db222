// Our own elementary functions, which the samples depend on in place of the C library's: as
// accurate as the C library's double functions rounded to float, the same bits everywhere, and
// sound at the edges.
#include "dsp/primitives/PortableMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>

using namespace orvant;

namespace
{
    std::uint32_t bitsOf (float x)
    {
        std::uint32_t bits;
        std::memcpy (&bits, &x, sizeof (bits));
        return bits;
    }

    float fromBits (std::uint32_t bits)
    {
        float x;
        std::memcpy (&x, &bits, sizeof (x));
        return x;
    }

    /** Floats between a and b (of the same sign): how many steps of the last bit apart. */
    std::int64_t stepsApart (float a, float b)
    {
        return std::llabs (static_cast<std::int64_t> (bitsOf (a)) - static_cast<std::int64_t> (bitsOf (b)));
    }

    struct Sweep
    {
        const char* name;
        std::function<float (float)> ours;
        std::function<double (double)> library;   // the C library's double function, the yardstick
        float low, high;                          // the arguments the plug-in gives it, and more
    };

    class Accuracy : public ::testing::TestWithParam<Sweep> {};

    // Every one of 200,001 arguments across the range: within one step of the last bit of the
    // double result rounded to float, and nearly always on it.
    TEST_P (Accuracy, IsTheCLibrarysDoubleRoundedToFloat)
    {
        const auto& sweep = GetParam();
        constexpr int points = 200000;
        int offByOne = 0;

        for (int i = 0; i <= points; ++i)
        {
            const auto x = sweep.low + (sweep.high - sweep.low) * static_cast<float> (i) / static_cast<float> (points);
            const auto ours = sweep.ours (x);
            const auto expected = static_cast<float> (sweep.library (static_cast<double> (x)));
            const auto apart = stepsApart (ours, expected);
            ASSERT_LE (apart, 1) << sweep.name << " (" << x << "): " << ours << " against " << expected;
            offByOne += apart == 1 ? 1 : 0;
        }

        EXPECT_LE (offByOne, points / 100000) << sweep.name;
    }

    INSTANTIATE_TEST_SUITE_P (PortableMath, Accuracy, ::testing::Values (
        Sweep { "sin", PortableMath::sin, [] (double x) { return std::sin (x); }, -7.0f, 7.0f },
        Sweep { "cos", PortableMath::cos, [] (double x) { return std::cos (x); }, -7.0f, 7.0f },
        Sweep { "tan", PortableMath::tan, [] (double x) { return std::tan (x); }, 0.0f, 1.5707f },
        Sweep { "tanManyTurns", PortableMath::tan, [] (double x) { return std::tan (x); }, -1000.0f, 1000.0f },
        Sweep { "exp", PortableMath::exp, [] (double x) { return std::exp (x); }, -103.0f, 88.7f },
        Sweep { "decibelsToGain", [] (float dB) { return PortableMath::decibelsToGain (dB); },
                [] (double dB) { return std::pow (10.0, static_cast<double> (static_cast<float> (dB) * 0.05f)); }, -99.0f, 60.0f }),
        [] (const auto& testInfo) { return std::string (testInfo.param.name); });

    // The same bits on every machine: the results for arguments as the filters, the decay and the
    // gains make them, written down once. A different C library or compiler must not move them.
    TEST (PortableMath, GivesTheSameBitsOnEveryMachine)
    {
        struct Pin { const char* what; float result; std::uint32_t bits; };
        const float pi = 3.141592653589793238f;

        for (const auto& pin : {
                 Pin { "tan (pi 20 / 44100)", PortableMath::tan (pi * 20.0f / 44100.0f), 0x3ababeff },
                 Pin { "tan (pi 21000 / 44100)", PortableMath::tan (pi * 21000.0f / 44100.0f), 0x4155814d },
                 Pin { "sin (2 pi 250 / 44100)", PortableMath::sin (2 * pi * 250.0f / 44100.0f), 0x3d11dd4b },
                 Pin { "cos (2 pi 250 / 44100)", PortableMath::cos (2 * pi * 250.0f / 44100.0f), 0x3f7fd66e },
                 Pin { "sin (3)", PortableMath::sin (3.0f), 0x3e1081c3 },
                 Pin { "cos (3)", PortableMath::cos (3.0f), 0xbf7d7026 },
                 Pin { "exp (-1)", PortableMath::exp (-1.0f), 0x3ebc5ab2 },
                 Pin { "exp (-87.3), below the normal floats", PortableMath::exp (-87.3f), 0x0084c38b },
                 Pin { "-16 dB", PortableMath::decibelsToGain (-16.0f), 0x3e224b06 },
                 Pin { "+6.5 dB", PortableMath::decibelsToGain (6.5f), 0x40074368 } })
            EXPECT_EQ (bitsOf (pin.result), pin.bits) << pin.what << " = " << pin.result << ", expected " << fromBits (pin.bits);
    }

    TEST (PortableMath, EdgesGiveWhatTheCLibraryGives)
    {
        constexpr float inf = std::numeric_limits<float>::infinity();
        const float nan = std::numeric_limits<float>::quiet_NaN();

        for (const auto& trig : { PortableMath::sin, PortableMath::cos, PortableMath::tan })
            for (const float x : { nan, inf, -inf, 3.0e6f })
                EXPECT_TRUE (std::isnan (trig (x))) << x;

        // Tiny angles are their own sine and tangent, the sign of a zero kept.
        EXPECT_EQ (bitsOf (PortableMath::sin (-0.0f)), bitsOf (-0.0f));
        EXPECT_EQ (bitsOf (PortableMath::tan (-0.0f)), bitsOf (-0.0f));
        EXPECT_EQ (PortableMath::sin (1.0e-5f), 1.0e-5f);
        EXPECT_EQ (PortableMath::cos (0.0f), 1.0f);

        EXPECT_EQ (PortableMath::exp (0.0f), 1.0f);
        EXPECT_EQ (PortableMath::exp (89.0f), inf);
        EXPECT_EQ (PortableMath::exp (inf), inf);
        EXPECT_EQ (PortableMath::exp (-105.0f), 0.0f);
        EXPECT_EQ (PortableMath::exp (-inf), 0.0f);
        EXPECT_TRUE (std::isnan (PortableMath::exp (nan)));

        EXPECT_EQ (PortableMath::decibelsToGain (0.0f), 1.0f);
        EXPECT_EQ (PortableMath::decibelsToGain (-100.0f), 0.0f) << "the floor itself is silence";
        EXPECT_EQ (PortableMath::decibelsToGain (-120.0f), 0.0f);
        EXPECT_EQ (PortableMath::decibelsToGain (-60.0f, -60.0f), 0.0f);
        EXPECT_EQ (PortableMath::decibelsToGain (nan), 0.0f);
        EXPECT_EQ (PortableMath::decibelsToGain (1.0e30f), inf);
    }
}
