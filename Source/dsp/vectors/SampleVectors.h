#pragma once

#include "WideVectors.h"

#if ORVANT_EIGHT_SAMPLE_VECTORS
#include <limits>

namespace orvant
{

/** finiteOrZero() on each of eight samples, in place: x[i] = |x[i]| <= FLT_MAX ? x[i] : 0, as the
    bits of the magnitude compared and the sample's bits kept where the comparison holds. Always
    inlined, so it is built for the clone it serves. (SSE's and AVX2's registers have their own,
    in SimdRegisters.h, kept in the float domain.) */
inline __attribute__ ((always_inline)) void zeroNonFinite (EightSamples& x) noexcept
{
    const auto magnitude = (EightSamples) ((EightSampleBits) x & std::numeric_limits<int>::max());
    x = (EightSamples) ((EightSampleBits) x & (magnitude <= std::numeric_limits<float>::max()));
}

/** x[i] = jlimit (-limit, limit, x[i]) for each of eight finite samples, in place: a comparison and
    a blend a side, where the compiler makes the one-sample form's nested choices into far more. */
inline __attribute__ ((always_inline)) void holdWithin (EightSamples& x, float limit) noexcept
{
    x = x < limit ? x : limit;
    x = x > -limit ? x : -limit;
}

/** One step of a transposed direct form II biquad on every lane, in the plain form's order:
        out = b0 in + s1,  s1 = b1 in - a1 out + s2,  s2 = b2 in - a2 out.
    x comes in as the input and leaves as the output. For EightSamples and for SSE's and AVX2's
    registers alike (all GCC and Clang vector types), built for the function it is inlined into. */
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
