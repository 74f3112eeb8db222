/*
 * Checks the sixteen-line Hadamard mix in two forms: one in place, for a single vector or a chunk
 * of lanes, and mixFiniteInto(), which writes to separate lanes and puts zero where a result is
 * not finite. The plain mix serves as the reference for the second form.
 */
#include "dsp/reverb/Hadamard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>

using namespace orvant;

namespace
{
    TEST (Hadamard, IsOrthonormalAndItsOwnInverse)
    {
        reverb::Vector unit {};
        // The matrix is scaled by 1 / sqrt (16), so a single one spreads as 0.25 and sixteen ones
        // gather as 4 in the first entry while the others cancel. These results are exact in
        // floats; mixing twice further down may round.
        unit[0] = 1.0f;
        reverb::Hadamard::mix (unit);
        for (auto value : unit)
            EXPECT_EQ (value, 0.25f);

        reverb::Vector ones;
        ones.fill (1.0f);
        reverb::Hadamard::mix (ones);
        EXPECT_EQ (ones[0], 4.0f);
        for (size_t j = 1; j < 16; ++j)
            EXPECT_EQ (ones[j], 0.0f);

        reverb::Vector x;
        for (size_t j = 0; j < 16; ++j)
            x[j] = static_cast<float> (j) - 7.5f;
        auto twice = x;
        reverb::Hadamard::mix (twice);
        reverb::Hadamard::mix (twice);
        for (size_t j = 0; j < 16; ++j)
            EXPECT_FLOAT_EQ (twice[j], x[j]);
    }

    // The loop's writes take their mix this way: a sample whose mix is not finite must reach the
    // lines as zero, and every other sample exactly as the plain mix gives it. Twenty-one samples:
    // blocks of eight and a tail.
    TEST (Hadamard, FiniteMixGivesZeroWhereTheMixIsNotFinite)
    {
        constexpr size_t count = 21;
        auto in = std::make_unique<reverb::ChunkLanes>();
        std::mt19937 random (3);
        std::uniform_real_distribution<float> sample (-1.0f, 1.0f);

        for (auto& lane : *in)
            for (auto& value : lane)
                value = sample (random);

        // The bad samples lie in both blocks of eight, at 5 and 12, and in the tail, at 18 and 19,
        // so both paths of the mix meet some.
        const float inf = std::numeric_limits<float>::infinity();
        (*in)[3][5] = std::numeric_limits<float>::quiet_NaN();
        (*in)[0][12] = inf;
        (*in)[15][18] = -inf;
        (*in)[7][19] = std::numeric_limits<float>::max();   // finite, but its mix overflows
        (*in)[8][19] = std::numeric_limits<float>::max();

        auto plain = std::make_unique<reverb::ChunkLanes> (*in);
        reverb::Hadamard::mix (*plain, static_cast<int> (count));

        auto finite = std::make_unique<reverb::ChunkLanes>();
        std::array<float*, 16> to;
        for (size_t j = 0; j < 16; ++j)
            to[j] = (*finite)[j].data();
        reverb::Hadamard::mixFiniteInto (*in, count, to);

        for (size_t i = 0; i < count; ++i)
            for (size_t j = 0; j < 16; ++j)
            {
                const float expected = std::isfinite ((*plain)[j][i]) ? (*plain)[j][i] : 0.0f;
                // Comparing bytes tells 0 from -0, which == would take as equal.
                ASSERT_EQ (std::memcmp (&(*finite)[j][i], &expected, sizeof (float)), 0) << "sample " << i << ", line " << j;
            }

        for (size_t i : { 5u, 12u, 18u })
            EXPECT_FALSE (std::isfinite ((*plain)[0][i])) << "sample " << i << " tests nothing";
    }
}
