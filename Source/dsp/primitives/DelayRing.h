#pragma once

#include <juce_core/juce_core.h>

#include "Finite.h"
#include "RingLines.h"
#include "dsp/vectors/WideVectors.h"

#include <algorithm>
#include <cstring>

#include <vector>

namespace orvant
{

/** A delay line that is read before it is written, giving exactly the samples of the
    framework's linearly interpolating line (same clamp, same interpolation arithmetic), on a
    power-of-two buffer indexed by a mask instead of two modulo steps per access. */
class DelayRing
{
public:
    /** A read position: whole samples behind the newest write, and the step from there towards
        the next older sample. */
    struct Tap
    {
        size_t whole = 0;
        float fraction = 0.0f;
    };

    /** Sizes and clears the buffer for delays up to maximumDelaySamples, with room for
        writeAndRead() to write runAheadSamples before reading them back; allocates. */
    void setMaximumDelay (int maximumDelaySamples, int runAheadSamples = 0);
    void clear() noexcept;
    void setDelay (float delaySamples) noexcept;
    /** The read position of a delay, held to the line's reach as setDelay() holds it. */
    Tap tapAt (float delaySamples) const noexcept;
    /** The delay in use: the last one set, held to the line's reach. */
    float getDelay() const noexcept { return delay; }

    float read() const noexcept
    {
        const float newer = ring()[(rings.position() - tap.whole) & rings.mask()];
        const float older = ring()[(rings.position() - tap.whole - 1) & rings.mask()];
        return newer + tap.fraction * (older - newer);
    }

    void write (float sample) noexcept
    {
        rings.writeInPieces (1, [this, sample] (size_t, size_t, size_t to) { ring()[to] = sample; });
    }

    /** What read() will return for each of count samples, starting skip samples from now;
        every one of them must be written already, so skip + count is at most the whole part
        of the delay. out has room for room samples: up to seven of them past count may also be
        filled, with values of no use, so that the read runs in whole blocks of eight. */
    forcedinline void readAheadInBlocks (float* out, int count, int skip, int room) const noexcept
    {
        const int length = lengthInBlocks (count, room);

        if (const float* newest = straightReadAhead (skip, length))
            interpolateRun (newest, tap.fraction, out, length);
        else
            readTap (tap, rings.position() + static_cast<size_t> (skip), out, count);
    }

    /** How many samples readAheadInBlocks() fills for count samples with room for room. */
    static int lengthInBlocks (int count, int room) noexcept { return juce::jmin ((count + 7) & ~7, room); }

    /** Where readAheadInBlocks (…, skip, …) finds the newer samples of length reads, one straight
        run of the ring, for interpolateRun() with fraction(); nullptr where they run past the copies after its end. */
    forcedinline const float* straightReadAhead (int skip, int length) const noexcept
    {
        return straightRead (tap, rings.position() + static_cast<size_t> (skip), length);
    }

    /** The fraction of the delay in use. */
    float fraction() const noexcept { return tap.fraction; }

    /** Where the next count samples go, one straight run short of the ring's last sample, for a
        caller to write them there, call wroteAhead (count) and, once they are written,
        renewCopies(); nullptr where they would not be one run. */
    forcedinline float* straightWrite (int count) noexcept
    {
        const size_t first = rings.position() & rings.mask();
        return first + static_cast<size_t> (count) <= rings.mask() ? ring() + first : nullptr;
    }

    /** Whether samples written at window (where straightWrite() said) fall among the ring's
        first samples, whose copies after its end renewCopies() must then renew. */
    forcedinline bool hasCopiesAt (const float* window) const noexcept { return static_cast<size_t> (window - ring()) < rings.copied(); }

    /** Once count samples are written at window, renews the copies after the ring's end of those
        among its first samples. */
    forcedinline void renewCopies (const float* window, int count) noexcept
    {
        if (! hasCopiesAt (window))
            return;

        rings.renewCopies (static_cast<size_t> (window - ring()), static_cast<size_t> (count));
    }

    /** Moves the write position past count samples written where straightWrite() said. */
    void wroteAhead (int count) noexcept { rings.advance (static_cast<size_t> (count)); }

    forcedinline void write (const float* samples, int count) noexcept
    {
        rings.writeInPieces (static_cast<size_t> (count), [this, samples] (size_t from, size_t length, size_t to) {
            std::copy_n (samples + from, length, ring() + to);
        });
    }

    /** As write(), with NaN and infinity written as zero. */
    forcedinline void writeFinite (const float* samples, int count) noexcept
    {
        rings.writeInPieces (static_cast<size_t> (count), [this, samples] (size_t from, size_t length, size_t to) {
            copyFiniteRun (samples + from, ring() + to, static_cast<int> (length));
        });
    }

    /** Writes count samples and has readTaps (from, offset, run) read them at any taps no
        shorter than shortestTap, each read seeing only what was written before it, as a line
        of that delay reading before each write would: from is the ring position of sample
        offset, the first of run samples. One write serves every tap of the same signal. */
    template <typename ReadTaps>
    forcedinline void writeAndRead (const float* in, int count, const Tap& shortestTap, ReadTaps&& readTaps)
    {
        // With a delay of a sample or more, every read sees only samples written before it, so
        // the whole run can be written first and read behind, as long as the ring holds it all.
        if (shortestTap.whole >= 1 && count <= runAhead)
        {
            write (in, count);
            readTaps (rings.position() - static_cast<size_t> (count), 0, count);
            return;
        }

        const int piece = static_cast<int> (juce::jmax (size_t { 1 }, shortestTap.whole));

        for (int start = 0; start < count; start += piece)
        {
            const int run = juce::jmin (piece, count - start);
            readTaps (rings.position(), start, run);
            write (in + start, run);
        }
    }

    // The reads and writes are inline: they run in short runs many times a block, and inside
    // their callers' loops (compiled for AVX2 where those are) they cost no call of their own.

    /** What a line with this tap's delay reads at each of count ring positions from start on. */
    forcedinline void readTap (const Tap& at, size_t start, float* __restrict out, int count) const noexcept
    {
        if (const float* newest = straightRead (at, start, count))
        {
            interpolateRun (newest, at.fraction, out, count);
            return;
        }

        forEachStraightRun (start - at.whole, count, [this, &at, out] (size_t index, int done, int length) {
            interpolateRun (ring() + index, at.fraction, out + done, length);
        });
    }

    /** Where readTap (at, start, …, count) finds its newer samples, one straight run of the ring,
        for interpolateRun(); nullptr where they run past the copies after its end. */
    forcedinline const float* straightRead (const Tap& at, size_t start, int count) const noexcept
    {
        const size_t first = (start - at.whole) & rings.mask();
        return first + static_cast<size_t> (count) <= rings.mask() + 1 + rings.copied() ? ring() + first : nullptr;
    }

    /** As readTap(), scaled by gain and added to sum. */
    forcedinline void addTap (const Tap& at, size_t start, float gain, float* __restrict sum, int count) const noexcept
    {
        if (const float* newest = straightRead (at, start, count))
        {
            addInterpolatedRun (newest, at.fraction, gain, sum, count);
            return;
        }

        forEachStraightRun (start - at.whole, count, [this, &at, gain, sum] (size_t index, int done, int length) {
            addInterpolatedRun (ring() + index, at.fraction, gain, sum + done, length);
        });
    }

    /** The most samples readAheadInBlocks() could return at once (at least one) with a delay set to
        delaySamples. */
    int readableAheadAt (float delaySamples) const noexcept;

    /** out[k] = newest[k] + fraction * (newest[k - 1] - newest[k]): what a line reads at a
        delay with that fraction, its newer sample at newest[k]. */
    static forcedinline void interpolateRun (const float* newest, float fraction, float* __restrict out, int length) noexcept
    {
        int k = 0;

#if ORVANT_EIGHT_SAMPLE_VECTORS
        for (; k + eight <= length; k += eight)
        {
            Eight newer, older;
            std::memcpy (&newer, newest + k, sizeof (Eight));
            std::memcpy (&older, newest + k - 1, sizeof (Eight));
            const Eight value = newer + fraction * (older - newer);
            std::memcpy (out + k, &value, sizeof (Eight));
        }
#endif

        for (; k < length; ++k)
            out[k] = newest[k] + fraction * (newest[k - 1] - newest[k]);
    }

    /** interpolateRun() for a few runs of the same length at once, each with its own fraction:
        block by block across the runs, so no run has a set-up of its own. Few enough runs for
        their places and fractions to stay in registers. */
    template <size_t numRuns>
    static forcedinline void interpolateRuns (const std::array<const float*, numRuns>& newest, const std::array<float, numRuns>& fractions,
                                              const std::array<float*, numRuns>& out, int length) noexcept
    {
        int k = 0;

#if ORVANT_EIGHT_SAMPLE_VECTORS
        for (; k + eight <= length; k += eight)
        {
            ORVANT_UNROLLED
            for (size_t r = 0; r < numRuns; ++r)
            {
                Eight newer, older;
                std::memcpy (&newer, newest[r] + k, sizeof (Eight));
                std::memcpy (&older, newest[r] + k - 1, sizeof (Eight));
                const Eight value = newer + fractions[r] * (older - newer);
                std::memcpy (out[r] + k, &value, sizeof (Eight));
            }
        }

        // Chunks are mostly whole blocks: a tail of no samples must not cost a set-up per run.
        if (k == length)
            return;
#endif

        for (size_t r = 0; r < numRuns; ++r)
            for (int i = k; i < length; ++i)
                out[r][i] = newest[r][i] + fractions[r] * (newest[r][i - 1] - newest[r][i]);
    }

    /** Reads numRuns runs of length samples, runsAtOnce at a time: a group whose runs are each
        one straight run goes through interpolateRuns(), any other run by run. runs gives run r's
        newer samples (straight (r), nullptr where they are not one run), fraction (r) and out (r),
        and reads it by itself with readAlone (r); its members are forced inline, as this is. */
    template <size_t numRuns, typename Runs>
    static forcedinline void interpolateInGroups (const Runs& runs, int length) noexcept
    {
        static_assert (numRuns % runsAtOnce == 0);

        for (size_t group = 0; group < numRuns; group += runsAtOnce)
        {
            std::array<const float*, runsAtOnce> newest;
            std::array<float, runsAtOnce> fractions;
            std::array<float*, runsAtOnce> to;
            bool straight = true;

            for (size_t r = 0; r < runsAtOnce; ++r)
            {
                newest[r] = runs.straight (group + r);
                straight = straight && newest[r] != nullptr;
                fractions[r] = runs.fraction (group + r);
                to[r] = runs.out (group + r);
            }

            if (straight)
            {
                interpolateRuns (newest, fractions, to, length);
                continue;
            }

            for (size_t r = 0; r < runsAtOnce; ++r)
                runs.readAlone (group + r);
        }
    }

    /** addTap()'s sums for a few taps at once, read at newest with their fractions and gains, in
        the order given: block by block, each block's sum kept in a register through the taps. */
    template <size_t numRuns>
    static forcedinline void addInterpolatedRuns (const std::array<const float*, numRuns>& newest, const std::array<float, numRuns>& fractions,
                                                  const std::array<float, numRuns>& gains, float* __restrict sum, int length) noexcept
    {
        int k = 0;

#if ORVANT_EIGHT_SAMPLE_VECTORS
        for (; k + eight <= length; k += eight)
        {
            Eight total;
            std::memcpy (&total, sum + k, sizeof (Eight));

            ORVANT_UNROLLED
            for (size_t r = 0; r < numRuns; ++r)
            {
                Eight newer, older;
                std::memcpy (&newer, newest[r] + k, sizeof (Eight));
                std::memcpy (&older, newest[r] + k - 1, sizeof (Eight));
                total += (newer + fractions[r] * (older - newer)) * gains[r];
            }

            std::memcpy (sum + k, &total, sizeof (Eight));
        }
#endif

        for (; k < length; ++k)
            for (size_t r = 0; r < numRuns; ++r)
                sum[k] += (newest[r][k] + fractions[r] * (newest[r][k - 1] - newest[r][k])) * gains[r];
    }

    /** How many taps or lines the callers of interpolateRuns() and addInterpolatedRuns() take at once. */
    static constexpr size_t runsAtOnce = 4;

private:
#if ORVANT_EIGHT_SAMPLE_VECTORS
    using Eight = EightSamples;
    static constexpr int eight = 8;
#endif

    /** Calls run (index, done, length) over the pieces of count ring positions from start on
        that do not cross the ring's end: index is where a piece starts in the ring, done how
        many positions came before it. */
    template <typename Run>
    forcedinline void forEachStraightRun (size_t start, int count, Run&& run) const noexcept
    {
        const size_t size = rings.mask() + 1;

        // Counted unsigned: no piece can then be longer than what is left of the count.
        const auto total = static_cast<size_t> (juce::jmax (count, 0));

        for (size_t done = 0; done < total;)
        {
            const size_t index = (start + done) & rings.mask();
            const size_t length = juce::jmin (total - done, size - index);
            run (index, static_cast<int> (done), static_cast<int> (length));
            done += length;
        }
    }

    /** out[k] = finiteOrZero (in[k]). */
    static forcedinline void copyFiniteRun (const float* in, float* __restrict out, int length) noexcept
    {
        int k = 0;

#if ORVANT_EIGHT_SAMPLE_VECTORS
        for (; k + eight <= length; k += eight)
        {
            Eight x;
            std::memcpy (&x, in + k, sizeof (Eight));
            zeroNonFinite (x);
            std::memcpy (out + k, &x, sizeof (Eight));
        }
#endif

        for (; k < length; ++k)
            out[k] = finiteOrZero (in[k]);
    }

    /** sum[k] += the interpolated read times gain. */
    static forcedinline void addInterpolatedRun (const float* newest, float fraction, float gain, float* __restrict sum, int length) noexcept
    {
        int k = 0;

#if ORVANT_EIGHT_SAMPLE_VECTORS
        for (; k + eight <= length; k += eight)
        {
            Eight newer, older, total;
            std::memcpy (&newer, newest + k, sizeof (Eight));
            std::memcpy (&older, newest + k - 1, sizeof (Eight));
            std::memcpy (&total, sum + k, sizeof (Eight));
            total += (newer + fraction * (older - newer)) * gain;
            std::memcpy (sum + k, &total, sizeof (Eight));
        }
#endif

        for (; k < length; ++k)
            sum[k] += (newest[k] + fraction * (newest[k - 1] - newest[k])) * gain;
    }

    /** The ring's first sample; the slot before it holds a copy of its last, so that a read
        starting at the ring's first sample finds its older neighbour beside it, and its first
        copied samples are copied again after its end, so that a read of up to that many samples
        is one straight run wherever it starts. */
    float* ring() noexcept { return rings.line (0); }
    const float* ring() const noexcept { return rings.line (0); }

    RingLines rings; // the one line
    int runAhead = 0;
    Tap tap;
    float delay = 0.0f;
    float upperLimit = 0.0f;
};

} // namespace orvant
