#pragma once

#include "SampleVectors.h"
#include "WideVectors.h"

#if ORVANT_SSE_KERNELS
#include <immintrin.h>

#include <limits>

namespace orvant
{

/** The operations the hand-written kernels need beyond + - * (which GCC and Clang give the
    register types themselves), overloaded for SSE's __m128 and AVX2's __m256, so that a kernel
    written once as a template over the register serves both widths. Each takes its registers by
    reference (a register passed by value would depend on the build's ABI) and carries the scalar
    form beside it.

    The AVX2 overloads carry AVX2's target; a kernel template has none, so its callers mark
    themselves ORVANT_KERNEL_ENTRY: everything they call is inlined into them and built for
    their target. */
namespace Simd
{
    inline void load (__m128& v, const float* from) noexcept { v = _mm_loadu_ps (from); } // v[i] = from[i]
    inline void store (float* to, const __m128& v) noexcept { _mm_storeu_ps (to, v); }    // to[i] = v[i]
    inline void fill (__m128& v, float value) noexcept { v = _mm_set1_ps (value); }       // v[i] = value
    inline void sqrtInPlace (__m128& v) noexcept { v = _mm_sqrt_ps (v); }                 // v[i] = sqrt (v[i])
    // out[i] = a[i] < b[i] ? a[i] : b[i] and a[i] > b[i] ? a[i] : b[i]: SSE's minps and maxps, which
    // give their second operand where either is NaN.
    inline void min (__m128& out, const __m128& a, const __m128& b) noexcept { out = _mm_min_ps (a, b); }
    inline void max (__m128& out, const __m128& a, const __m128& b) noexcept { out = _mm_max_ps (a, b); }
    // v[i] = |v[i]| <= FLT_MAX ? v[i] : 0 (finiteOrZero): the mask of EightSamples' zeroNonFinite,
    // kept in the float domain (andps, not the pand that integer vector types give), since it sits
    // on the line filters' chain.
    inline void zeroNonFinite (__m128& v) noexcept
    {
        const __m128 magnitude = _mm_and_ps (v, _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff)));
        v = _mm_and_ps (v, _mm_cmple_ps (magnitude, _mm_set1_ps (std::numeric_limits<float>::max())));
    }
    // v[i] = jlimit (lowest, highest, v[i]), NaN passed on as jlimit passes it.
    inline void limit (__m128& v, const __m128& lowest, const __m128& highest) noexcept { v = _mm_min_ps (highest, _mm_max_ps (lowest, v)); }

#if ORVANT_AVX2_KERNELS
    ORVANT_AVX2_TARGET inline void load (__m256& v, const float* from) noexcept
    {
        v = _mm256_loadu_ps (from);
    }
    ORVANT_AVX2_TARGET inline void store (float* to, const __m256& v) noexcept { _mm256_storeu_ps (to, v); }
    ORVANT_AVX2_TARGET inline void fill (__m256& v, float value) noexcept { v = _mm256_set1_ps (value); }
    ORVANT_AVX2_TARGET inline void sqrtInPlace (__m256& v) noexcept { v = _mm256_sqrt_ps (v); }
    ORVANT_AVX2_TARGET inline void min (__m256& out, const __m256& a, const __m256& b) noexcept { out = _mm256_min_ps (a, b); }
    ORVANT_AVX2_TARGET inline void max (__m256& out, const __m256& a, const __m256& b) noexcept { out = _mm256_max_ps (a, b); }
    ORVANT_AVX2_TARGET inline void zeroNonFinite (__m256& v) noexcept
    {
        const __m256 magnitude = _mm256_and_ps (v, _mm256_castsi256_ps (_mm256_set1_epi32 (0x7fffffff)));
        v = _mm256_and_ps (v, _mm256_cmp_ps (magnitude, _mm256_set1_ps (std::numeric_limits<float>::max()), _CMP_LE_OQ));
    }
    ORVANT_AVX2_TARGET inline void limit (__m256& v, const __m256& lowest, const __m256& highest) noexcept { v = _mm256_min_ps (highest, _mm256_max_ps (lowest, v)); }
#endif

    /** Lanes in a register of this type. */
    template <typename Register>
    inline constexpr std::size_t lanes = sizeof (Register) / sizeof (float);
} // namespace Simd

} // namespace orvant

/** Marks a function that calls a kernel template: the template and the operations it calls are
    inlined into it, and built for its target (AVX2's, or the baseline's). */
#define ORVANT_KERNEL_ENTRY __attribute__ ((flatten))
#endif
