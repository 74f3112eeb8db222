#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>

namespace orvant
{

/** A block's worth of a smoother's next values, as that many calls would give them; once the
    smoother is still, its target fills the rest without a call per sample. */
inline void drawValues (juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>& smoother, float* values, size_t count) noexcept
{
    size_t i = 0;

    for (; i < count && smoother.isSmoothing(); ++i)
        values[i] = smoother.getNextValue();

    std::fill (values + i, values + count, smoother.getTargetValue());
}

} // namespace orvant
