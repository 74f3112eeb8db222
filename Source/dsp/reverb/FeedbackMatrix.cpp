/*
 * Mixes the outputs of the feedback loop's sixteen lines into what those lines take next. The
 * constructor builds the reflection matrix with its repeated copy and settles which kernel runs;
 * setDecayTime fills the gains, which are zero until its first call, so before then only the input
 * gets through. process hands the chunk to one kernel, and each kernel goes through the same
 * steps: gain, non-finite values to zero, mix, limit, scaled input, polarity. It changes no
 * member, so where chunks are split has no effect on the result.
 */
#include "FeedbackMatrix.h"
#include "dsp/primitives/PortableMath.h"
#include "dsp/primitives/Finite.h"
#include "dsp/vectors/WideKernels.h"
#include "dsp/vectors/SimdRegisters.h"
#include "dsp/vectors/WideVectors.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <limits>

namespace orvant
{

namespace reverb
{
    namespace
    {
        constexpr float minimumDecaySeconds = 0.1f, maximumDecaySeconds = 30.0f;
        constexpr float decayChangeThreshold = 0.01f;
        constexpr float lnOneThousandth = -6.9078f; // -60 dB
        constexpr float maximumGain = 0.99f;
    }

    FeedbackMatrix::FeedbackMatrix() : avx2 (WideKernels::inUse())
    {
        // Householder reflection I - 2 v vᵀ around v = (1, -1/16, ..., -1/16) / |v|.
        Vector v;
        v.fill (-0.0625f);
        v[0] = 1.0f;

        const float length = std::sqrt (1.0f + 15.0f * 0.0625f * 0.0625f);

        for (auto& value : v)
            value /= length;

        // Dividing v by its length first is what makes the reflection orthogonal. The mix then
        // neither adds nor removes energy, which leaves the decay to the gains.
        for (size_t k = 0; k < numLines; ++k)
            for (size_t l = 0; l < numLines; ++l)
                matrix[k][l] = (k == l ? 1.0f : 0.0f) - 2.0f * v[k] * v[l];

        // The wide kernels read splat while processPlain and entry() read matrix, so the two must
        // hold the same values.
        for (size_t k = 0; k < numLines; ++k)
            for (size_t l = 0; l < numLines; ++l)
                splat[k][l].fill (matrix[k][l]);
    }

    void FeedbackMatrix::setDecayTime (float seconds, float averageLineSeconds) noexcept
    {
        const float decay = juce::jlimit (minimumDecaySeconds, maximumDecaySeconds, seconds);

        // The comparison is with the last decay applied, not the last one asked for, so small
        // steps add up: from 2 s, 2.004 and 2.008 are ignored and 2.012 is taken. The initial -1
        // is out of the held range, so the first call gets through.
        if (std::abs (decay - lastDecayTime) < decayChangeThreshold)
            return;

        lastDecayTime = decay;
        // With lines averaging 0.05 s and a 2 s decay this is exp (-6.9078 * 0.025), about 0.84 a
        // pass. With 0.03 s and 30 s it would be 0.993, and the cap holds it to 0.99 so that the
        // loop still loses energy.
        gains.fill (juce::jlimit (0.0f, maximumGain, PortableMath::exp (lnOneThousandth * averageLineSeconds / decay)));
    }

    // The product needs no earlier sample: it runs over many samples at once.
    void FeedbackMatrix::process (const ChunkLanes& lines, const ChunkLanes& diffusedInput, int count, const LinePointers& out) const noexcept
    {
#if ORVANT_AVX2_KERNELS
        if (avx2)
        {
            processAvx2 (lines, diffusedInput, count, out);
            return;
        }
#endif

#if ORVANT_SSE_KERNELS
        processFourWide (lines, diffusedInput, count, out);
#else
        processPlain (lines, diffusedInput, count, out);
#endif
    }

    void FeedbackMatrix::processPlain (const ChunkLanes& lines, const ChunkLanes& diffusedInput, int count, const LinePointers& out) const noexcept
    {
        for (size_t i = 0; i < static_cast<size_t> (count); ++i)
        {
            // Every line is read before any output of this sample is written. Values are made
            // finite here because one NaN in the sums below would reach all sixteen rows.
            Vector gained;
            for (size_t l = 0; l < numLines; ++l)
                gained[l] = finiteOrZero (lines[l][i] * gains[l]);

            for (size_t k = 0; k < numLines; ++k)
            {
                float sum = 0.0f;
                for (size_t l = 0; l < numLines; ++l)
                    sum += matrix[k][l] * gained[l];

                // Only the fed-back sum is limited. A sum of 140 with an input of 0.5 on a line of
                // polarity -1 gives (100 + 0.05) * -1 = -100.05.
                out[k][i] = (juce::jlimit (-limit, limit, sum) + inputScale * diffusedInput[k][i]) * polarities[k];
            }
        }
    }

#if ORVANT_SSE_KERNELS
    template <typename Register>
    void FeedbackMatrix::processWide (const ChunkLanes& lines, const ChunkLanes& diffusedInput, int count, const LinePointers& out) const noexcept
    {
        constexpr size_t width = Simd::lanes<Register>;
        static_assert (samplesPerBlock % width == 0);
        Register lowest, highest;
        Simd::fill (lowest, -limit);
        Simd::fill (highest, limit);

        // Runs to the end of the last whole block: a count of 13 reads and writes 16 samples, so
        // the lanes and out's lines need that room.
        for (size_t start = 0; start < wholeBlocksEnd (count); start += width)
        {
            Register gained[numLines];

#pragma GCC unroll 16
            for (size_t l = 0; l < numLines; ++l)
            {
                Register gain;
                Simd::fill (gain, gains[l]);
                Simd::load (gained[l], &lines[l][start]);
                gained[l] = gained[l] * gain;    // gained[l] = lines[l][i] * gains[l]
                Simd::zeroNonFinite (gained[l]); // gained[l] = finiteOrZero (gained[l])
            }

            // Four rows share each pass over the gained lines. rowsAtOnce must divide numLines, or
            // k + r would run past the last row.
            for (size_t k = 0; k < numLines; k += rowsAtOnce)
            {
                // Row k's sum runs over l in order, for every sample of the block at once.
                Register sums[rowsAtOnce] = {};

#pragma GCC unroll 16
                // Keeps processPlain's order of additions, since floating-point sums depend on it.
                for (size_t l = 0; l < numLines; ++l)
                {
                    for (size_t r = 0; r < rowsAtOnce; ++r)
                    {
                        Register entry;
                        Simd::load (entry, splat[k + r][l].data());
                        sums[r] = sums[r] + entry * gained[l]; // sum += matrix[k][l] * gained[l]
                    }
                }

                for (size_t r = 0; r < rowsAtOnce; ++r)
                {
                    Register input, scale, polarity;
                    Simd::load (input, &diffusedInput[k + r][start]);
                    Simd::fill (scale, inputScale);
                    Simd::fill (polarity, polarities[k + r]);
                    // Finite terms can still overflow to infinity in the sum; the limit brings
                    // that back to 100 either way.
                    Simd::limit (sums[r], lowest, highest);                        // sum = jlimit (-limit, limit, sum)
                    const Register written = (sums[r] + scale * input) * polarity; // out = (sum + inputScale * in) * polarity
                    Simd::store (out[k + r] + start, written);
                }
            }
        }
    }

    ORVANT_KERNEL_ENTRY void FeedbackMatrix::processFourWide (const ChunkLanes& lines, const ChunkLanes& diffusedInput, int count,
                                                              const LinePointers& out) const noexcept
    {
        // Four samples a pass, so each block of eight takes two.
        processWide<__m128> (lines, diffusedInput, count, out);
    }
#endif

#if ORVANT_AVX2_KERNELS
    ORVANT_KERNEL_ENTRY ORVANT_AVX2_TARGET void FeedbackMatrix::processAvx2 (const ChunkLanes& lines, const ChunkLanes& diffusedInput, int count,
                                                                             const LinePointers& out) const noexcept
    {
        processWide<__m256> (lines, diffusedInput, count, out);
    }
#endif
}

} // namespace orvant
