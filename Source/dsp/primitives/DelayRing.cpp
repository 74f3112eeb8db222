/*
 * Sizes a delay ring and splits a delay in samples into a whole part and a fraction.
 * setMaximumDelay comes first, as later delays are clamped to its limit.
 */
#include "DelayRing.h"

#include <algorithm>
#include <cmath>

namespace orvant
{

void DelayRing::setMaximumDelay (int maximumDelaySamples, int runAheadSamples)
{
    // As the framework's line: never less than 3 samples of reach.
    const int reach = juce::jmax (3, maximumDelaySamples);
    upperLimit = static_cast<float> (reach);
    runAhead = juce::jmax (0, runAheadSamples);
    // A maximum of 1 with 8 samples of run-ahead gives 3 + 2 + 8 = 13.
    rings.allocate (1, static_cast<size_t> (reach + 2 + runAhead));
}

void DelayRing::clear() noexcept
{
    rings.clear();
}

void DelayRing::setDelay (float delaySamples) noexcept
{
    delay = juce::jlimit (0.0f, upperLimit, delaySamples);
    tap = tapAt (delay);
}

DelayRing::Tap DelayRing::tapAt (float delaySamples) const noexcept
{
    // Clamping first keeps the cast to size_t from meeting a negative; 2.75 splits into 2 and
    // 0.75.
    const float held = juce::jlimit (0.0f, upperLimit, delaySamples);
    const int whole = static_cast<int> (std::floor (held));
    return { static_cast<size_t> (whole), held - static_cast<float> (whole) };
}

// The clamped delay's whole part, but at least 1: 5.7 gives 5, 0.4 gives 1.
int DelayRing::readableAheadAt (float delaySamples) const noexcept
{
    const auto whole = static_cast<int> (std::floor (juce::jlimit (0.0f, upperLimit, delaySamples)));
    return juce::jmax (1, whole);
}

} // namespace orvant
