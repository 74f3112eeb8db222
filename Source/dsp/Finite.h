#pragma once

#include "WideVectors.h"

#include <cmath>
#include <limits>

/** x, or zero where x is NaN or infinite. Written as a comparison rather than std::isfinite so
    that loops over it vectorise. */
inline float finiteOrZero (float x) noexcept
{
    return std::abs (x) <= std::numeric_limits<float>::max() ? x : 0.0f;
}

#if ORVANT_EIGHT_SAMPLE_VECTORS
/** finiteOrZero() on each of eight samples, in place. */
inline void zeroNonFinite (EightSamples& x) noexcept
{
    const auto magnitude = (EightSamples) ((EightSampleBits) x & std::numeric_limits<int>::max());
    x = (EightSamples) ((EightSampleBits) x & (magnitude <= std::numeric_limits<float>::max()));
}
#endif
