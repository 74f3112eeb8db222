#pragma once

#include "WideVectors.h"

#include <cmath>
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

#if ORVANT_EIGHT_SAMPLE_VECTORS
/** finiteOrZero() on each of eight samples, in place. */
inline void zeroNonFinite (EightSamples& x) noexcept
{
    const auto magnitude = (EightSamples) ((EightSampleBits) x & std::numeric_limits<int>::max());
    x = (EightSamples) ((EightSampleBits) x & (magnitude <= std::numeric_limits<float>::max()));
}
#endif

} // namespace orvant
