// The line filters' AVX2 form: processSampleBySample's arithmetic, eight lines at a time.
// Kept beside the four-wide form because it is faster: with it and the eight-wide feedback matrix the
// reverb takes 34.3 µs a 512-sample block (4.58 at 64) against 52.3 (6.79) in the four-wide forms
// (bench: reverbKernels, median of five).
#include "LineFilterBank.h"
#include "dsp/vectors/SampleVectors.h"
#include "dsp/vectors/SimdRegisters.h"
#include "dsp/vectors/WideVectors.h"

#if ORVANT_AVX2_KERNELS
#include <immintrin.h>

#include <limits>

namespace orvant
{

namespace
{
    /** Rows become columns: eight samples of eight lines into a register per sample, and back. */
    ORVANT_AVX2_TARGET inline void transposeEightByEight (__m256 (&r)[8]) noexcept
    {
        // The unpacks work within each 128-bit half. With rows a, b, c and so on, t0 holds a0 b0
        // a1 b1 in its lower half and a4 b4 a5 b5 in its upper half.
        const __m256 t0 = _mm256_unpacklo_ps (r[0], r[1]), t1 = _mm256_unpackhi_ps (r[0], r[1]);
        const __m256 t2 = _mm256_unpacklo_ps (r[2], r[3]), t3 = _mm256_unpackhi_ps (r[2], r[3]);
        const __m256 t4 = _mm256_unpacklo_ps (r[4], r[5]), t5 = _mm256_unpackhi_ps (r[4], r[5]);
        const __m256 t6 = _mm256_unpacklo_ps (r[6], r[7]), t7 = _mm256_unpackhi_ps (r[6], r[7]);
        // Pairs are joined into fours, still within the halves: u0 becomes a0 b0 c0 d0 and a4 b4
        // c4 d4, and u4 holds the same columns of rows e to h.
        const __m256 u0 = _mm256_shuffle_ps (t0, t2, _MM_SHUFFLE (1, 0, 1, 0)), u1 = _mm256_shuffle_ps (t0, t2, _MM_SHUFFLE (3, 2, 3, 2));
        const __m256 u2 = _mm256_shuffle_ps (t1, t3, _MM_SHUFFLE (1, 0, 1, 0)), u3 = _mm256_shuffle_ps (t1, t3, _MM_SHUFFLE (3, 2, 3, 2));
        const __m256 u4 = _mm256_shuffle_ps (t4, t6, _MM_SHUFFLE (1, 0, 1, 0)), u5 = _mm256_shuffle_ps (t4, t6, _MM_SHUFFLE (3, 2, 3, 2));
        const __m256 u6 = _mm256_shuffle_ps (t5, t7, _MM_SHUFFLE (1, 0, 1, 0)), u7 = _mm256_shuffle_ps (t5, t7, _MM_SHUFFLE (3, 2, 3, 2));
        // 0x20 joins the two lower halves, so r[0] becomes a0 to h0. 0x31 below joins the upper
        // halves, which hold columns 4 to 7.
        r[0] = _mm256_permute2f128_ps (u0, u4, 0x20);
        r[1] = _mm256_permute2f128_ps (u1, u5, 0x20);
        r[2] = _mm256_permute2f128_ps (u2, u6, 0x20);
        r[3] = _mm256_permute2f128_ps (u3, u7, 0x20);
        r[4] = _mm256_permute2f128_ps (u0, u4, 0x31);
        r[5] = _mm256_permute2f128_ps (u1, u5, 0x31);
        r[6] = _mm256_permute2f128_ps (u2, u6, 0x31);
        r[7] = _mm256_permute2f128_ps (u3, u7, 0x31);
    }

    /** One sample of eight lines, from g on, through the guards and the sections. */
    template <typename Sections, size_t numSections>
    ORVANT_AVX2_TARGET inline __m256 filterLineSample (const Sections& sections, size_t g, __m256 (&state1)[numSections],
                                                       __m256 (&state2)[numSections], __m256 in) noexcept
    {
        Simd::zeroNonFinite (in); // in = finiteOrZero (in)

        for (size_t k = 0; k < numSections; ++k)
        {
            const auto& f = sections[k];
            biquadStep (in, state1[k], state2[k], _mm256_loadu_ps (&f.b0[g]), _mm256_loadu_ps (&f.b1[g]), _mm256_loadu_ps (&f.b2[g]),
                        _mm256_loadu_ps (&f.a1[g]), _mm256_loadu_ps (&f.a2[g]));
        }

        Simd::zeroNonFinite (in);
        return in;
    }
}

namespace reverb
{
    // Eight lines at a time, on the lines in place: eight samples of eight lines are transposed, in
    // registers, into a register per sample and back, and the sections' states stay in registers
    // over the chunk. The four-wide form still runs the sections through a sample-major
    // copy: this register form has not yet been measured against it at four lanes.
    ORVANT_AVX2_TARGET void LineFilterBank::processAvx2 (ChunkLanes& lines, int count) noexcept
    {
        constexpr size_t width = 8;
        const auto n = static_cast<size_t> (count);

        for (size_t g = 0; g < numLines; g += width)
        {
            __m256 state1[numSections], state2[numSections];

            for (size_t k = 0; k < numSections; ++k)
            {
                state1[k] = _mm256_loadu_ps (&sections[k].state1[g]);
                state2[k] = _mm256_loadu_ps (&sections[k].state2[g]);
            }

            for (size_t i = 0; i < n; i += width)
            {
                __m256 rows[width];

                for (size_t r = 0; r < width; ++r)
                    rows[r] = _mm256_loadu_ps (&lines[g + r][i]);

                transposeEightByEight (rows);

                if (n - i >= width)
                {
#pragma GCC unroll 8
                    for (size_t t = 0; t < width; ++t)
                        rows[t] = filterLineSample (sections, g, state1, state2, rows[t]);
                }
                else
                {
                    // The chunk's last samples: the lanes past its end are left as they are.
                    for (size_t t = 0; t < n - i; ++t)
                        rows[t] = filterLineSample (sections, g, state1, state2, rows[t]);
                }

                transposeEightByEight (rows);

                for (size_t r = 0; r < width; ++r)
                    _mm256_storeu_ps (&lines[g + r][i], rows[r]);
            }

            for (size_t k = 0; k < numSections; ++k)
            {
                _mm256_storeu_ps (&sections[k].state1[g], state1[k]);
                _mm256_storeu_ps (&sections[k].state2[g], state2[k]);
            }
        }
    }
}

} // namespace orvant
#endif
