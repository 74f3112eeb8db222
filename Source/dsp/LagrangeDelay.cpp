/*
 * Sets up a delay line for four-point Lagrange interpolation, turning a delay in samples into a
 * whole offset and four weights. setDelay clamps to the buffer's current size, so setMaximumDelay
 * has to come first.
 */
#include "LagrangeDelay.h"

#include <algorithm>
#include <cmath>

void LagrangeDelay::setMaximumDelay (int maximumDelaySamples)
{
    buffer.assign (static_cast<size_t> (juce::jmax (4, maximumDelaySamples + 1)), 0.0f);
    position = 0;
}

void LagrangeDelay::clear() noexcept
{
    std::fill (buffer.begin(), buffer.end(), 0.0f);
    position = 0;
}

void LagrangeDelay::setDelay (float delaySamples) noexcept
{
    const float delay = juce::jlimit (0.0f, static_cast<float> (buffer.size() - 1), delaySamples);
    auto whole = static_cast<int> (std::floor (delay));
    delayFraction = delay - static_cast<float> (whole);

    // The framework reads one sample earlier where it can, keeping the fraction in 1..2.
    if (whole >= 1)
    {
        delayFraction++;
        whole--;
    }

    delayWhole = static_cast<size_t> (whole);

    // A delay of 5.25 arrives here as whole 4, fraction 1.25. c2 to c4 leave out the factor
    // delayFraction: c1 + 1.25 * (c2 + c3 + c4) is 1.
    const auto d1 = delayFraction - 1.f;
    const auto d2 = delayFraction - 2.f;
    const auto d3 = delayFraction - 3.f;

    c1 = -d1 * d2 * d3 / 6.f;
    c2 = d2 * d3 * 0.5f;
    c3 = -d1 * d3 * 0.5f;
    c4 = d1 * d2 / 6.f;
}
