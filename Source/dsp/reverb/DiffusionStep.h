#pragma once

#include "Lanes.h"
#include "dsp/primitives/DelayRing.h"
#include "dsp/primitives/RingLines.h"

#include <juce_dsp/juce_dsp.h>

#include <vector>

namespace orvant
{

namespace reverb
{
    /** Sixteen parallel delay lines followed by an orthonormal 16-point Hadamard mix. */
    class DiffusionStep
    {
    public:
        /** A step whose lines all carry the same signal keeps it once, in one ring. */
        enum class Input
        {
            perLine,
            sameOnEveryLine
        };

        void prepare (const juce::dsp::ProcessSpec& spec, const std::array<size_t, numLines>& lengths, Input input = Input::perLine);
        void reset();
        /** Reads every line, then writes x into it; x becomes the mixed reads. */
        void process (Vector& x) noexcept;
        /** As process() for each of count samples in turn, giving the reads before their mix. */
        void processUnmixed (const ChunkLanes& in, ChunkLanes& reads, int count) noexcept;
        /** The reads of process() with the same input on every line, before their mix; for a
            step prepared for it. */
        void readUniform (const float* in, ChunkLanes& reads, int count) noexcept;
        /** As process(), taking the step before's reads and mixing them as they are written, and
            giving its own reads before their mix. */
        void processReads (const ChunkLanes& previousReads, ChunkLanes& reads, int count) noexcept;
        /** Where each line's next count samples go, one straight run short of its ring's last
            sample, for a caller to write them and then call readWrittenAhead(); false, and
            nothing set, where they would not be. count may run past the chunk, up to a whole
            chunk: the rings have room for that ahead of their reads. */
        bool straightWrite (size_t count, LinePointers& lines) noexcept;
        /** processUnmixed()'s reads, once the caller has written the chunk where straightWrite() said. */
        void readWrittenAhead (ChunkLanes& reads, int count) noexcept;

    private:
        float* lineRing (size_t line) noexcept { return rings.line (line); }
        const float* lineRing (size_t line) const noexcept { return rings.line (line); }
        void writeLines (const ChunkLanes& in, int count) noexcept;
        void writeMixedLines (const ChunkLanes& previousReads, int count) noexcept;
        /** Each line's reads at count write positions from start on. */
        void readLines (size_t start, ChunkLanes& out, int count) const noexcept;

        // Every line takes a sample each time, so the lines share one write position and rings
        // of one size, side by side: a chunk finds its place in them once for all sixteen.
        RingLines rings;
        DelayRing sharedDelay; // or one signal read at every line's tap
        std::array<DelayRing::Tap, numLines> taps {};
        DelayRing::Tap shortestTap;

        struct ReadSharedTaps;
    };
}

} // namespace orvant
