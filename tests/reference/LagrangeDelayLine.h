#pragma once

#include <cstddef>
#include <vector>

namespace reference
{

/** JUCE 7.0.5's third-order Lagrange delay line (juce::dsp::DelayLine with Lagrange3rd), one
    channel, written out: its buffer one sample longer than the longest delay, its positions
    running downwards, its arithmetic. At the longest delays its farthest read wraps onto the
    sample just written; the product's pre-delay keeps that, and JUCE 8's line, one sample
    longer, no longer does, so the reference is this rather than the framework's. */
class LagrangeDelayLine
{
public:
    void setMaximumDelayInSamples (int maximumDelay)
    {
        totalSize = maximumDelay + 1 > 4 ? maximumDelay + 1 : 4;
        buffer.assign (static_cast<std::size_t> (totalSize), 0.0f);
        writePosition = readPosition = 0;
    }

    void reset()
    {
        buffer.assign (buffer.size(), 0.0f);
        writePosition = readPosition = 0;
    }

    void setDelay (float newDelay)
    {
        const auto upperLimit = static_cast<float> (totalSize - 1);
        const float delay = newDelay < 0.0f ? 0.0f : (newDelay > upperLimit ? upperLimit : newDelay);
        delayWhole = static_cast<int> (delay);   // delay >= 0: the floor
        delayFraction = delay - static_cast<float> (delayWhole);

        if (delayWhole >= 1)
        {
            delayFraction++;
            delayWhole--;
        }
    }

    void pushSample (float sample)
    {
        buffer[static_cast<std::size_t> (writePosition)] = sample;
        writePosition = (writePosition + totalSize - 1) % totalSize;
    }

    float popSample()
    {
        auto index1 = readPosition + delayWhole;
        auto index2 = index1 + 1;
        auto index3 = index2 + 1;
        auto index4 = index3 + 1;

        if (index4 >= totalSize)
        {
            index1 %= totalSize;
            index2 %= totalSize;
            index3 %= totalSize;
            index4 %= totalSize;
        }

        const auto value1 = buffer[static_cast<std::size_t> (index1)], value2 = buffer[static_cast<std::size_t> (index2)];
        const auto value3 = buffer[static_cast<std::size_t> (index3)], value4 = buffer[static_cast<std::size_t> (index4)];

        const auto d1 = delayFraction - 1.f;
        const auto d2 = delayFraction - 2.f;
        const auto d3 = delayFraction - 3.f;

        const auto c1 = -d1 * d2 * d3 / 6.f;
        const auto c2 = d2 * d3 * 0.5f;
        const auto c3 = -d1 * d3 * 0.5f;
        const auto c4 = d1 * d2 / 6.f;

        readPosition = (readPosition + totalSize - 1) % totalSize;
        return value1 * c1 + delayFraction * (value2 * c2 + value3 * c3 + value4 * c4);
    }

private:
    std::vector<float> buffer = std::vector<float> (4, 0.0f);
    int totalSize = 4, writePosition = 0, readPosition = 0, delayWhole = 0;
    float delayFraction = 0.0f;
};

} // namespace reference
