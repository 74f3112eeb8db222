#include "DelayRing.h"
#include "WideVectors.h"

#include <algorithm>
#include <cmath>

void DelayRing::setMaximumDelay (int maximumDelaySamples, int runAheadSamples)
{
    // As the framework's line: never less than 3 samples of reach.
    const int reach = juce::jmax (3, maximumDelaySamples);
    upperLimit = static_cast<float> (reach);
    runAhead = juce::jmax (0, runAheadSamples);
    buffer.assign (static_cast<size_t> (juce::nextPowerOfTwo (reach + 2 + runAhead)), 0.0f);
    mask = buffer.size() - 1;
    clear();
}

void DelayRing::clear() noexcept
{
    std::fill (buffer.begin(), buffer.end(), 0.0f);
    position = 0;
}

void DelayRing::setDelay (float delaySamples) noexcept
{
    delay = juce::jlimit (0.0f, upperLimit, delaySamples);
    const int whole = static_cast<int> (std::floor (delay));
    readOffset = static_cast<size_t> (whole);
    fraction = delay - static_cast<float> (whole);
}

void DelayRing::readAhead (float* out, int count, int skip) const noexcept
{
    readFrom (position + static_cast<size_t> (skip), out, count);
}

int DelayRing::readableAheadAt (float delaySamples) const noexcept
{
    const auto whole = static_cast<int> (std::floor (juce::jlimit (0.0f, upperLimit, delaySamples)));
    return juce::jmax (1, whole);
}

ORVANT_WIDE_VECTORS void DelayRing::readFrom (size_t start, float* __restrict out, int count) const noexcept
{
    const size_t size = mask + 1;
    size_t newer = (start - readOffset) & mask;

    for (int done = 0; done < count;)
    {
        if (newer == 0)
        {
            // The older neighbour is the buffer's last sample.
            out[done++] = buffer[0] + fraction * (buffer[mask] - buffer[0]);
            newer = 1;
            continue;
        }

        const int run = static_cast<int> (juce::jmin (static_cast<size_t> (count - done), size - newer));
        const float* newest = buffer.data() + newer;
        float* target = out + done;

        for (int k = 0; k < run; ++k)
            target[k] = newest[k] + fraction * (newest[k - 1] - newest[k]);

        done += run;
        newer = (newer + static_cast<size_t> (run)) & mask;
    }
}

void DelayRing::write (const float* samples, int count) noexcept
{
    const size_t size = mask + 1;

    while (count > 0)
    {
        const size_t index = position & mask;
        const int run = static_cast<int> (juce::jmin (static_cast<size_t> (count), size - index));
        std::copy_n (samples, run, buffer.data() + index);
        position += static_cast<size_t> (run);
        samples += run;
        count -= run;
    }
}

void DelayRing::process (const float* in, float* out, int count) noexcept
{
    // With a delay of a sample or more, every read sees only samples written before it, so the
    // whole run can be written first and read behind, as long as the ring holds it all.
    if (readOffset >= 1 && count <= runAhead)
    {
        write (in, count);
        readFrom (position - static_cast<size_t> (count), out, count);
        return;
    }

    const int piece = readableAhead();

    for (int start = 0; start < count; start += piece)
    {
        const int run = juce::jmin (piece, count - start);
        readAhead (out + start, run);
        write (in + start, run);
    }
}
