#pragma once

#include "WideVectors.h"

#if ORVANT_EIGHT_SAMPLE_VECTORS
#include <cstddef>
#include <limits>

namespace orvant
{

/** The integer vector of a sample vector's width: its bits, and comparisons' results. */
template <std::size_t bytes>
struct BitsOfSize;

template <>
struct BitsOfSize<16>
{
    typedef int Type __attribute__ ((vector_size (16)));
};

template <>
struct BitsOfSize<32>
{
    typedef int Type __attribute__ ((vector_size (32)));
};

template <typename Samples>
using BitsOf = typename BitsOfSize<sizeof (Samples)>::Type;

/** finiteOrZero() on every lane, in place: x[i] = |x[i]| <= FLT_MAX ? x[i] : 0, as the bits of the
    magnitude compared and the sample's bits kept where the comparison holds. One form for every
    width (EightSamples in the compiler's clones, SSE's and AVX2's registers in the hand-written
    kernels), built for the function it is inlined into. */
template <typename Samples>
inline __attribute__ ((always_inline)) void zeroNonFinite (Samples& x) noexcept
{
    using Bits = BitsOf<Samples>;
    const auto magnitude = (Samples) ((Bits) x & std::numeric_limits<int>::max());
    x = (Samples) ((Bits) x & (magnitude <= std::numeric_limits<float>::max()));
}

/** x[i] = jlimit (-limit, limit, x[i]) for finite x, in place: a comparison and a blend a side,
    where the compiler makes the one-sample form's nested choices into far more. */
template <typename Samples>
inline __attribute__ ((always_inline)) void holdWithin (Samples& x, float limit) noexcept
{
    x = x < limit ? x : limit;
    x = x > -limit ? x : -limit;
}

/** One step of a transposed direct form II biquad on every lane, in the plain form's order:
        out = b0 in + s1,  s1 = b1 in - a1 out + s2,  s2 = b2 in - a2 out.
    x comes in as the input and leaves as the output. For any register the compiler's vector types
    cover (FourSamples, EightSamples, SSE's and AVX2's), built for the function it is inlined into. */
template <typename Register>
inline __attribute__ ((always_inline)) void biquadStep (Register& x, Register& s1, Register& s2, const Register& b0, const Register& b1,
                                                        const Register& b2, const Register& a1, const Register& a2) noexcept
{
    const Register out = b0 * x + s1;
    s1 = b1 * x - a1 * out + s2;
    s2 = b2 * x - a2 * out;
    x = out;
}

} // namespace orvant
#endif
