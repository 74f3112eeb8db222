#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

namespace orvant
{

/** The framework's third-order Lagrange delay line as a line used push-then-pop once a sample:
    the same buffer length, positions, clamp and interpolation arithmetic, so the same samples,
    with the interpolation weights worked out when the delay is set rather than every sample. */
class LagrangeDelay
{
public:
    /** Sizes and clears the buffer; allocates. */
    void setMaximumDelay (int maximumDelaySamples);
    void clear() noexcept;
    void setDelay (float delaySamples) noexcept;

    /** Writes one sample and returns the delayed one. */
    float pushThenPop (float sample) noexcept
    {
        buffer[position] = sample;

        // Wrapped in two steps: at the longest delay the farthest read lies a whole buffer on.
        const size_t nearest = wrapped (position + delayWhole);
        const float value1 = buffer[nearest];
        const float value2 = buffer[wrapped (nearest + 1)];
        const float value3 = buffer[wrapped (nearest + 2)];
        const float value4 = buffer[wrapped (nearest + 3)];

        position = position == 0 ? buffer.size() - 1 : position - 1;
        return value1 * c1 + delayFraction * (value2 * c2 + value3 * c3 + value4 * c4);
    }

    /** pushThenPop() on each of count samples in turn. */
    void process (const float* in, float* out, int count) noexcept;

private:
    /** A run read in one pass after its writes: at most this many samples. */
    static constexpr int longestRun = 256;

    void interpolate (float* out, int count) const noexcept;
    size_t wrapped (size_t index) const noexcept { return index >= buffer.size() ? index - buffer.size() : index; }

    std::vector<float> buffer;
    size_t position = 0; // where the next sample goes; positions run downwards
    size_t delayWhole = 0;
    float delayFraction = 0.0f;
    float c1 = 0.0f, c2 = 0.0f, c3 = 0.0f, c4 = 0.0f;
    std::array<float, longestRun + 3> history {}; // a run's reads, oldest first
};

} // namespace orvant
