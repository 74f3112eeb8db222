#include "LateOutput.h"
#include "dsp/primitives/FilterDesign.h"
#include "dsp/vectors/WideVectors.h"

#include <cmath>
#include <cstring>

#if ORVANT_SSE_KERNELS
#include <xmmintrin.h>
#endif

namespace orvant
{

namespace reverb
{
    namespace
    {
        constexpr float highPassHz = 80.0f;
        constexpr float lateGain = 5.0f;
        const float inverseSqrtEight = 1.0f / std::sqrt (8.0f); // eight lines a side
        constexpr float drive = 0.85f;                          // into the clipper

#if ORVANT_SSE_KERNELS
        /** fastTanh on four lanes: the same operations, its two limits chosen by mask. */
        inline __m128 fastTanhLanes (__m128 x) noexcept
        {
            const __m128 xx = _mm_mul_ps (x, x);                                                                             // xx = x x
            const __m128 numerator = _mm_mul_ps (x, _mm_add_ps (_mm_set1_ps (27.0f), xx));                                   // n = x (27 + xx)
            const __m128 denominator = _mm_add_ps (_mm_set1_ps (27.0f), _mm_mul_ps (_mm_mul_ps (_mm_set1_ps (9.0f), x), x)); // d = 27 + 9 x x
            const __m128 curve = _mm_div_ps (numerator, denominator);                                                        // curve = n / d

            const __m128 below = _mm_cmplt_ps (x, _mm_set1_ps (-3.0f));                                            // x < -3
            const __m128 above = _mm_cmpgt_ps (x, _mm_set1_ps (3.0f));                                             // x > 3
            const __m128 upper = _mm_or_ps (_mm_and_ps (above, _mm_set1_ps (1.0f)), _mm_andnot_ps (above, curve)); // x > 3 ? 1 : curve
            return _mm_or_ps (_mm_and_ps (below, _mm_set1_ps (-1.0f)), _mm_andnot_ps (below, upper));              // x < -3 ? -1 : upper
        }
#endif
    }

    float fastTanh (float x) noexcept
    {
        // The limits are needed because the fraction goes on growing: at 6 it would give about
        // 1.08.
        if (x < -3.0f)
            return -1.0f;

        if (x > 3.0f)
            return 1.0f;

        // At 3 this is 3 * 36 / 108, exactly 1, so the curve meets its limits without a jump.
        return x * (27.0f + x * x) / (27.0f + 9.0f * x * x);
    }

    void LateOutput::prepare (double sampleRate)
    {
        prepareWith ({ &outputHighPass }, juce::dsp::IIR::Coefficients<float> (FilterDesign::highPass (sampleRate, highPassHz)));
    }

    void LateOutput::reset() noexcept
    {
        // The late buffers need no clearing, since takeLines() writes them before anything reads
        // them.
        outputHighPass.reset();
    }

    ORVANT_WIDE_VECTORS void LateOutput::takeLines (const ChunkLanes& lines, int count, float width) noexcept
    {
        sumLines (lines, count);
        widen (count, width);
    }

    ORVANT_WIDE_VECTORS void LateOutput::sumLines (const ChunkLanes& lines, int count) noexcept
    {
        // Each sample's sums take the lines in order from zero: the even ones left, the odd right.
#if ORVANT_EIGHT_SAMPLE_VECTORS
        // Whole blocks, each summed in registers.
        static_assert (samplesPerBlock * sizeof (float) == sizeof (EightSamples));

        for (size_t i = 0; i < wholeBlocksEnd (count); i += samplesPerBlock)
        {
            EightSamples sumLeft {}, sumRight {};

            ORVANT_UNROLLED
            for (size_t l = 0; l < numLines; l += 2)
            {
                EightSamples even, odd;
                std::memcpy (&even, lines[l].data() + i, sizeof (EightSamples));
                std::memcpy (&odd, lines[l + 1].data() + i, sizeof (EightSamples));
                sumLeft += even;
                sumRight += odd;
            }

            std::memcpy (lateLeft.data() + i, &sumLeft, sizeof (EightSamples));
            std::memcpy (lateRight.data() + i, &sumRight, sizeof (EightSamples));
        }
#else
        const auto n = static_cast<size_t> (count);
        std::fill_n (lateLeft.begin(), n, 0.0f);
        std::fill_n (lateRight.begin(), n, 0.0f);

        for (size_t l = 0; l < numLines; l += 2)
        {
            for (size_t i = 0; i < n; ++i)
            {
                lateLeft[i] += lines[l][i];
                lateRight[i] += lines[l + 1][i];
            }
        }
#endif
    }

    ORVANT_WIDE_VECTORS void LateOutput::widen (int count, float width) noexcept
    {
        for (size_t i = 0; i < static_cast<size_t> (count); ++i)
        {
            const float lateL = lateLeft[i] * inverseSqrtEight * lateGain;
            const float lateR = lateRight[i] * inverseSqrtEight * lateGain;

            // A width of 1 gives both sides back unchanged and 0 makes them equal. With sides 1
            // and 0, a width of 1.5 gives 1.25 and -0.25.
            const float mid = (lateL + lateR) * 0.5f;
            const float side = (lateL - lateR) * 0.5f;

            lateLeft[i] = mid + side * width;
            lateRight[i] = mid - side * width;
        }
    }

    ORVANT_WIDE_VECTORS void LateOutput::highPassBeside (size_t start, size_t end, StereoBiquad::Held& beside,
                                                         float* besideLeft, float* besideRight, size_t besideCount) noexcept
    {
        // Both filters as locals, so that the stores to the samples cannot reach their states and
        // the states stay in registers.
        auto highPass = outputHighPass;
        // The other filter's samples are counted from zero in its own buffers, whatever start is.
        auto other = beside;
        size_t i = start, j = 0;

        // Two of the other filter's samples for each of the high-pass's, which takes two steps a
        // sample: one high-pass for both sides, its state running from the left sample into the right.
        for (; i < end && j + 2 <= besideCount; ++i, j += 2)
        {
            lateLeft[i] = highPass.processSample (lateLeft[i]);
            lateRight[i] = highPass.processSample (lateRight[i]);
            other.processSample (besideLeft[j], besideRight[j]);
            other.processSample (besideLeft[j + 1], besideRight[j + 1]);
        }

        // At most one of these two loops has much left: 100 high-pass samples beside 256 others
        // pair up to 200, leaving 56 for the second loop.
        for (; i < end; ++i)
        {
            lateLeft[i] = highPass.processSample (lateLeft[i]);
            lateRight[i] = highPass.processSample (lateRight[i]);
        }

        for (; j < besideCount; ++j)
            other.processSample (besideLeft[j], besideRight[j]);

        // The states go back for the next call to continue from, so successive ranges must follow
        // on from each other. The caller still has to release beside to its own filter.
        outputHighPass = highPass;
        beside = other;
    }

    ORVANT_WIDE_VECTORS void LateOutput::join (const float* earlyLeft, const float* earlyRight, float* left, float* right, int count) const noexcept
    {
        size_t i = 0;

#if ORVANT_SSE_KERNELS
        const __m128 driveLanes = _mm_set1_ps (drive), earlyLevel = _mm_set1_ps (EarlyReflections::level);

        for (; i + 4 <= static_cast<size_t> (count); i += 4)
        {
            const __m128 earlyL = _mm_mul_ps (_mm_loadu_ps (earlyLeft + i), earlyLevel), earlyR = _mm_mul_ps (_mm_loadu_ps (earlyRight + i), earlyLevel); // early = reflections * level
            _mm_storeu_ps (left + i, fastTanhLanes (_mm_mul_ps (driveLanes, _mm_add_ps (earlyL, _mm_loadu_ps (&lateLeft[i])))));                          // left = fastTanh (drive (early + late))
            _mm_storeu_ps (right + i, fastTanhLanes (_mm_mul_ps (driveLanes, _mm_add_ps (earlyR, _mm_loadu_ps (&lateRight[i])))));                        // right = fastTanh (drive (early + late))
        }
#endif

        for (; i < static_cast<size_t> (count); ++i)
        {
            left[i] = fastTanh (drive * (earlyLeft[i] * EarlyReflections::level + lateLeft[i]));
            right[i] = fastTanh (drive * (earlyRight[i] * EarlyReflections::level + lateRight[i]));
        }
    }
}

} // namespace orvant
