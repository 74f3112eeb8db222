#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** A delay line that is read before it is written, giving exactly the samples of the
    framework's linearly interpolating line (same clamp, same interpolation arithmetic), on a
    power-of-two buffer indexed by a mask instead of two modulo steps per access. */
class DelayRing
{
public:
    /** Sizes and clears the buffer for delays up to maximumDelaySamples, with room for process()
        to write runAheadSamples before reading them back; allocates. */
    void setMaximumDelay (int maximumDelaySamples, int runAheadSamples = 0);
    void clear() noexcept;
    void setDelay (float delaySamples) noexcept;
    /** The delay in use: the last one set, held to the line's reach. */
    float getDelay() const noexcept { return delay; }

    float read() const noexcept
    {
        const float newer = buffer[(position - readOffset) & mask];
        const float older = buffer[(position - readOffset - 1) & mask];
        return newer + fraction * (older - newer);
    }

    void write (float sample) noexcept
    {
        buffer[position & mask] = sample;
        ++position;
    }

    /** What read() will return for each of count samples, starting skip samples from now;
        every one of them must be written already, so skip + count is at most the whole part
        of the delay. */
    void readAhead (float* out, int count, int skip = 0) const noexcept;
    void write (const float* samples, int count) noexcept;
    /** Read-before-write over a run of samples, in pieces no longer than the delay. */
    void process (const float* in, float* out, int count) noexcept;
    /** The most samples readAhead() can return at once (at least one). */
    int readableAhead() const noexcept { return static_cast<int> (juce::jmax (size_t { 1 }, readOffset)); }
    /** What readableAhead() would give with a delay set to delaySamples. */
    int readableAheadAt (float delaySamples) const noexcept;

private:
    /** What read() returns at each of count positions from start on. */
    void readFrom (size_t start, float* __restrict out, int count) const noexcept;

    std::vector<float> buffer;
    int runAhead = 0;
    size_t mask = 0;
    size_t position = 0;
    size_t readOffset = 0;
    float delay = 0.0f;
    float fraction = 0.0f;
    float upperLimit = 0.0f;
};
