/*
 * Mixes sixteen lines through two rounds of four-point sums and differences. The chunk forms all
 * come down to mixLanes, which takes eight samples at a time where such vectors are available and
 * the remainder singly, both through hadamard16; whether non-finite results become zero is fixed
 * at compile time. The single-sample mix writes the same sums out by hand, so a change to the
 * order or signs in one form has to be made in the other.
 */
#include "Hadamard.h"
#include "dsp/primitives/Finite.h"

#include <juce_core/juce_core.h>

#include <cstring>

namespace orvant
{

namespace
{
    template <typename Value>
    using Four = std::array<Value, 4>;

    /** One H4 stage on four values, each output summed left to right as the plain form does. */
    template <typename Value>
    forcedinline Four<Value> hadamard4 (const Value& w0, const Value& w1, const Value& w2, const Value& w3) noexcept
    {
        // Sharing the first sum and difference keeps the left-to-right order. Inputs 1, 2, 3, 4
        // give 10, -2, -4, 0.
        const Value sum01 = w0 + w1, difference01 = w0 - w1;
        return { (sum01 + w2) + w3, (difference01 + w2) - w3, (sum01 - w2) - w3, (difference01 - w2) + w3 };
    }

    /** H4 ⊗ H4 scaled by 1/4, both stages at once, as the one-sample form computes it. */
    template <typename Value>
    forcedinline std::array<Value, 16> hadamard16 (const std::array<Value, 16>& w) noexcept
    {
        std::array<Four<Value>, 4> rows;

        ORVANT_UNROLLED
        for (size_t g = 0; g < 4; ++g)
            rows[g] = hadamard4 (w[4 * g], w[4 * g + 1], w[4 * g + 2], w[4 * g + 3]);

        std::array<Value, 16> mixed;

        ORVANT_UNROLLED
        for (size_t c = 0; c < 4; ++c)
        {
            const auto column = hadamard4 (rows[0][c], rows[1][c], rows[2][c], rows[3][c]);

            ORVANT_UNROLLED
            for (size_t k = 0; k < 4; ++k)
                mixed[c + 4 * k] = column[k] * 0.25f;
        }

        return mixed;
    }

    /** The mix of count samples of in from from on, sample k into out[line][k], NaN and infinity
        as zero where finiteOnly. Each sample's sixteen inputs are read before its outputs land,
        so out may be in itself. */
    template <bool finiteOnly, typename Lanes, size_t numLines>
    forcedinline void mixLanes (const Lanes& in, size_t from, size_t count, const std::array<float*, numLines>& out) noexcept
    {
        size_t k = 0;

#if ORVANT_EIGHT_SAMPLE_VECTORS
        // from shifts only the reads. With from 100 and count 13, this loop takes samples 100 to
        // 107 into 0 to 7, and the loop below takes 108 to 112 into 8 to 12; nothing past count is
        // written.
        for (; k + 8 <= count; k += 8)
        {
            std::array<EightSamples, numLines> w;

            ORVANT_UNROLLED
            for (size_t j = 0; j < numLines; ++j)
                std::memcpy (&w[j], in[j].data() + from + k, sizeof (EightSamples));

            auto mixed = hadamard16 (w);

            ORVANT_UNROLLED
            for (size_t j = 0; j < numLines; ++j)
            {
                // The check can wait until after the mix, where it also catches sums that
                // overflow. A NaN or infinity on one line reaches all sixteen outputs, so that
                // sample becomes zero on every line.
                if constexpr (finiteOnly)
                    zeroNonFinite (mixed[j]);

                std::memcpy (out[j] + k, &mixed[j], sizeof (EightSamples));
            }
        }
#endif

        for (; k < count; ++k)
        {
            std::array<float, numLines> w;

            for (size_t j = 0; j < numLines; ++j)
                w[j] = in[j][from + k];

            const auto mixed = hadamard16 (w);

            for (size_t j = 0; j < numLines; ++j)
                out[j][k] = finiteOnly ? finiteOrZero (mixed[j]) : mixed[j];
        }
    }
}

namespace reverb::Hadamard
{
    ORVANT_WIDE_VECTORS void mixInto (const ChunkLanes& in, size_t from, size_t count, const LinePointers& out) noexcept
    {
        mixLanes<false> (in, from, count, out);
    }

    ORVANT_WIDE_VECTORS void mixFiniteInto (const ChunkLanes& in, size_t count, const LinePointers& out) noexcept
    {
        mixLanes<true> (in, 0, count, out);
    }

    void mix (ChunkLanes& x, int count) noexcept
    {
        LinePointers lanes;

        for (size_t j = 0; j < numLines; ++j)
            lanes[j] = x[j].data();

        mixInto (x, 0, static_cast<size_t> (count), lanes);
    }

    void mix (Vector& x) noexcept
    {
        // The first stage goes to t because the second overwrites x while it still needs values
        // from every group.
        Vector t;

        for (size_t g = 0; g < 4; ++g)
        {
            const float w0 = x[4 * g], w1 = x[4 * g + 1], w2 = x[4 * g + 2], w3 = x[4 * g + 3];
            t[4 * g] = w0 + w1 + w2 + w3;
            t[4 * g + 1] = w0 - w1 + w2 - w3;
            t[4 * g + 2] = w0 + w1 - w2 - w3;
            t[4 * g + 3] = w0 - w1 - w2 + w3;
        }

        for (size_t j = 0; j < 4; ++j)
        {
            const float w0 = t[j], w1 = t[j + 4], w2 = t[j + 8], w3 = t[j + 12];
            x[j] = w0 + w1 + w2 + w3;
            x[j + 4] = w0 - w1 + w2 - w3;
            x[j + 8] = w0 + w1 - w2 - w3;
            x[j + 12] = w0 - w1 - w2 + w3;
        }

        // A quarter is a power of two, so scaling here or within the second stage rounds alike for
        // ordinary values.
        for (auto& value : x)
            value *= 0.25f;
    }
}

} // namespace orvant
