#pragma once

#include <cmath>
#include <limits>

/** x, or zero where x is NaN or infinite. Written as a comparison rather than std::isfinite so
    that loops over it vectorise. */
inline float finiteOrZero (float x) noexcept
{
    return std::abs (x) <= std::numeric_limits<float>::max() ? x : 0.0f;
}
