#include "LagrangeDelay.h"
#include "dsp/vectors/WideVectors.h"

#include <algorithm>
#include <cmath>

namespace orvant
{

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

    const auto d1 = delayFraction - 1.f;
    const auto d2 = delayFraction - 2.f;
    const auto d3 = delayFraction - 3.f;

    c1 = -d1 * d2 * d3 / 6.f;
    c2 = d2 * d3 * 0.5f;
    c3 = -d1 * d3 * 0.5f;
    c4 = d1 * d2 / 6.f;
}

ORVANT_WIDE_VECTORS void LagrangeDelay::process (const float* in, float* out, int count) noexcept
{
    const size_t size = buffer.size();

    // A run can be written whole before it is read only if none of its writes lands on a
    // sample one of its earlier reads still needs: the delay must leave room for the run.
    if (count > longestRun || delayWhole + 3 + static_cast<size_t> (count) > size)
    {
        for (int i = 0; i < count; ++i)
            out[i] = pushThenPop (in[i]);

        return;
    }

    const size_t first = position;

    for (int i = 0; i < count; ++i)
    {
        buffer[position] = in[i];
        position = position == 0 ? size - 1 : position - 1;
    }

    // Sample i reads history[i + 3] (its nearest value) down to history[i] (its farthest).
    size_t index = wrapped (wrapped (first + delayWhole) + 3);

    for (size_t t = 0; t < static_cast<size_t> (count) + 3; ++t)
    {
        history[t] = buffer[index];
        index = index == 0 ? size - 1 : index - 1;
    }

    interpolate (out, count);
}

ORVANT_WIDE_VECTORS void LagrangeDelay::interpolate (float* out, int count) const noexcept
{
    const float* h = history.data();

    for (size_t i = 0; i < static_cast<size_t> (count); ++i)
        out[i] = h[i + 3] * c1 + delayFraction * (h[i + 2] * c2 + h[i + 1] * c3 + h[i] * c4);
}

} // namespace orvant
