/*
 * Holds past samples in a power-of-two ring and returns them a fractional number of samples later,
 * interpolating linearly between two neighbours. setMaximumDelay sizes the ring and must come
 * before the other calls; setDelay then turns a delay into a tap, a whole offset plus a fraction.
 * Block reads and writes are split into runs that stop at the ring's end, so the inner loops need
 * no masking. Writes advance the shared position, while reads leave it alone.
 */
#include "DelayRing.h"
#include "Finite.h"
#include "WideVectors.h"

#include <algorithm>
#include <cmath>

void DelayRing::setMaximumDelay (int maximumDelaySamples, int runAheadSamples)
{
    // As the framework's line: never less than 3 samples of reach.
    const int reach = juce::jmax (3, maximumDelaySamples);
    upperLimit = static_cast<float> (reach);
    runAhead = juce::jmax (0, runAheadSamples);
    // The older neighbour lies one sample beyond the whole delay, hence room past the reach. A
    // reach of 8820 with no run-ahead asks for 8822 and gets 16384; the power of two is what lets
    // mask replace a modulo.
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
    // Kept so that block reads need not split the delay again.
    tap = tapAt (delay);
}

DelayRing::Tap DelayRing::tapAt (float delaySamples) const noexcept
{
    const float held = juce::jlimit (0.0f, upperLimit, delaySamples);
    // A delay of 10.25 gives whole 10 and fraction 0.25, a quarter of the way towards the older
    // sample.
    const int whole = static_cast<int> (std::floor (held));
    return { static_cast<size_t> (whole), held - static_cast<float> (whole) };
}

void DelayRing::readAhead (float* out, int count, int skip) const noexcept
{
    readTap (tap, position + static_cast<size_t> (skip), out, count);
}

int DelayRing::readableAheadAt (float delaySamples) const noexcept
{
    const auto whole = static_cast<int> (std::floor (juce::jlimit (0.0f, upperLimit, delaySamples)));
    // A delay below one sample still gives 1, so a chunk length bounded by this never reaches
    // zero.
    return juce::jmax (1, whole);
}

namespace
{
    /** Runs emit (index, value) over what a line with the tap's delay reads at each of count
        ring positions from start on, in runs that do not cross the ring's end. */
    template <typename Emit>
    inline void forEachTapRead (const float* buffer, size_t mask, const DelayRing::Tap& at, size_t start, int count, Emit&& emit) noexcept
    {
        const size_t size = mask + 1;
        const float fraction = at.fraction;
        // Unsigned wrap-around is harmless under the mask: start 2 less 5 in a ring of 16 gives
        // 13.
        size_t newer = (start - at.whole) & mask;

        for (int done = 0; done < count;)
        {
            if (newer == 0)
            {
                // The older neighbour is the buffer's last sample.
                emit (done++, buffer[0] + fraction * (buffer[mask] - buffer[0]));
                newer = 1;
                continue;
            }

            // From index 13 in a ring of 16, eight reads go as 3, then the single one at index 0,
            // then 4.
            const int run = static_cast<int> (juce::jmin (static_cast<size_t> (count - done), size - newer));
            const float* newest = buffer + newer;

            for (int k = 0; k < run; ++k)
                emit (done + k, newest[k] + fraction * (newest[k - 1] - newest[k]));

            done += run;
            newer = (newer + static_cast<size_t> (run)) & mask;
        }
    }
}

ORVANT_WIDE_VECTORS void DelayRing::readTap (const Tap& at, size_t start, float* __restrict out, int count) const noexcept
{
    forEachTapRead (buffer.data(), mask, at, start, count, [out] (int i, float value) { out[i] = value; });
}

ORVANT_WIDE_VECTORS void DelayRing::addTap (const Tap& at, size_t start, float gain, float* __restrict sum, int count) const noexcept
{
    // Adds to what sum already holds, so the caller clears it before the first tap.
    forEachTapRead (buffer.data(), mask, at, start, count, [sum, gain] (int i, float value) { sum[i] += value * gain; });
}

namespace
{
    /** Runs copy (from, to, run) over pieces of count samples that do not cross the ring's end,
        from position on. */
    template <typename Copy>
    inline void forEachWriteRun (size_t& position, size_t mask, int count, Copy&& copy) noexcept
    {
        const size_t size = mask + 1;

        for (int done = 0; done < count;)
        {
            const size_t index = position & mask;
            const int run = static_cast<int> (juce::jmin (static_cast<size_t> (count - done), size - index));
            copy (done, index, run);
            // Grows unmasked; each use masks it.
            position += static_cast<size_t> (run);
            done += run;
        }
    }
}

void DelayRing::write (const float* samples, int count) noexcept
{
    forEachWriteRun (position, mask, count, [this, samples] (int from, size_t to, int run)
    {
        std::copy_n (samples + from, run, buffer.data() + to);
    });
}

ORVANT_WIDE_VECTORS void DelayRing::writeFinite (const float* samples, int count) noexcept
{
    forEachWriteRun (position, mask, count, [this, samples] (int from, size_t to, int run)
    {
        float* out = buffer.data() + to;

        for (int k = 0; k < run; ++k)
            out[k] = finiteOrZero (samples[from + k]);
    });
}

void DelayRing::process (const float* in, float* out, int count) noexcept
{
    writeAndRead (in, count, tap, [this, out] (size_t from, int offset, int run) { readTap (tap, from, out + offset, run); });
}
