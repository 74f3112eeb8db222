#include "FeedbackMatrix.h"
#include "dsp/primitives/PortableMath.h"
#include "dsp/primitives/Finite.h"
#include "dsp/vectors/WideKernels.h"
#include "dsp/vectors/WideVectors.h"

#include <juce_core/juce_core.h>

#if ORVANT_SSE_KERNELS
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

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

        for (size_t k = 0; k < numLines; ++k)
            for (size_t l = 0; l < numLines; ++l)
                matrix[k][l] = (k == l ? 1.0f : 0.0f) - 2.0f * v[k] * v[l];

        for (size_t k = 0; k < numLines; ++k)
            for (size_t l = 0; l < numLines; ++l)
                splat[k][l].fill (matrix[k][l]);
    }

    void FeedbackMatrix::setDecayTime (float seconds, float averageLineSeconds) noexcept
    {
        const float decay = juce::jlimit (minimumDecaySeconds, maximumDecaySeconds, seconds);

        if (std::abs (decay - lastDecayTime) < decayChangeThreshold)
            return;

        lastDecayTime = decay;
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
            Vector gained;
            for (size_t l = 0; l < numLines; ++l)
                gained[l] = finiteOrZero (lines[l][i] * gains[l]);

            for (size_t k = 0; k < numLines; ++k)
            {
                float sum = 0.0f;
                for (size_t l = 0; l < numLines; ++l)
                    sum += matrix[k][l] * gained[l];

                out[k][i] = (juce::jlimit (-limit, limit, sum) + inputScale * diffusedInput[k][i]) * polarities[k];
            }
        }
    }

#if ORVANT_SSE_KERNELS
    void FeedbackMatrix::processFourWide (const ChunkLanes& lines, const ChunkLanes& diffusedInput, int count, const LinePointers& out) const noexcept
    {
        constexpr size_t width = 4;
        const __m128 largest = _mm_set1_ps (std::numeric_limits<float>::max());
        const __m128 magnitudeBits = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
        const __m128 lowest = _mm_set1_ps (-limit), highest = _mm_set1_ps (limit);

        for (size_t start = 0; start < wholeBlocksEnd (count); start += width)
        {
            alignas (16) std::array<std::array<float, width>, numLines> gained;

            for (size_t l = 0; l < numLines; ++l)
            {
                const __m128 g = _mm_mul_ps (_mm_loadu_ps (&lines[l][start]), _mm_set1_ps (gains[l]));
                _mm_store_ps (gained[l].data(), _mm_and_ps (g, _mm_cmple_ps (_mm_and_ps (g, magnitudeBits), largest)));
            }

            for (size_t k = 0; k < numLines; k += rowsAtOnce)
            {
                // Row k's sum runs over l in order, for every sample of the block at once.
                __m128 sums[rowsAtOnce] = { _mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps() };

#pragma GCC unroll 16
                for (size_t l = 0; l < numLines; ++l)
                {
                    const __m128 g = _mm_load_ps (gained[l].data());

                    for (size_t r = 0; r < rowsAtOnce; ++r)
                        sums[r] = _mm_add_ps (sums[r], _mm_mul_ps (_mm_load_ps (splat[k + r][l].data()), g));
                }

                for (size_t r = 0; r < rowsAtOnce; ++r)
                {
                    // max and min return their second operand for NaN, as the plain limit passes NaN on.
                    const __m128 limited = _mm_min_ps (highest, _mm_max_ps (lowest, sums[r]));
                    const __m128 withInput = _mm_add_ps (limited, _mm_mul_ps (_mm_set1_ps (inputScale), _mm_loadu_ps (&diffusedInput[k + r][start])));
                    _mm_storeu_ps (out[k + r] + start, _mm_mul_ps (withInput, _mm_set1_ps (polarities[k + r])));
                }
            }
        }
    }
#endif
}

} // namespace orvant
