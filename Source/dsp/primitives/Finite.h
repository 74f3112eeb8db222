#pragma once

#include "dsp/vectors/SampleVectors.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

namespace orvant
{

/** x, or zero where x is NaN or infinite. Written as a comparison rather than std::isfinite so
    that loops over it vectorise. */
inline float finiteOrZero (float x) noexcept
{
    return std::abs (x) <= std::numeric_limits<float>::max() ? x : 0.0f;
}

/** The largest sample a stage takes from upstream as it is (+60 dBFS): far past any real signal,
    and far enough below the float range that no stage's sums or squares overflow and stick. */
inline constexpr float largestInputSample = 1000.0f;

/** x held within +-largestInputSample, or zero where x is NaN or infinite: how a stage whose
    state a bad sample would poison for good takes its input. */
inline float usableInput (float x) noexcept
{
    const float finite = finiteOrZero (x);
    return finite > largestInputSample ? largestInputSample : (finite < -largestInputSample ? -largestInputSample : finite);
}

/** usableInput() of count samples, from one buffer into another. Always inlined, so that it is
    built for the wide or the baseline form of its caller. */
#if defined(__GNUC__) || defined(__clang__)
__attribute__ ((always_inline))
#endif
inline void
takeUsableInputs (const float* from, float* to, size_t count) noexcept
{
    size_t i = 0;

#if ORVANT_EIGHT_SAMPLE_VECTORS
    for (; i + 8 <= count; i += 8)
    {
        EightSamples x;
        std::memcpy (&x, from + i, sizeof (x));
        zeroNonFinite (x);
        holdWithin (x, largestInputSample);
        std::memcpy (to + i, &x, sizeof (x));
    }
#endif

    for (; i < count; ++i)
        to[i] = usableInput (from[i]);
}

} // namespace orvant
