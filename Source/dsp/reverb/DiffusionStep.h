#pragma once

#include "Lanes.h"
#include "../DelayRing.h"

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
        enum class Input { perLine, sameOnEveryLine };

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
        /** The lines' rings, each with a copy of its last sample before its first and of its
            first samples after its end, as a ring has. */
        float* lineRing (size_t line) noexcept { return lineRings.data() + line * lineStride + 1; }
        const float* lineRing (size_t line) const noexcept { return lineRings.data() + line * lineStride + 1; }
        /** Calls write (from, length, to) for the pieces of the next count samples that do not
            cross the rings' end (to: where in each ring the piece starts), then moves on past them. */
        template <typename WritePiece>
        forcedinline void writeInPieces (int count, WritePiece&& write) noexcept;
        /** After a write of length samples from index on in every ring: their copies after the
            rings' end, for those among the rings' first samples. */
        void renewLineCopies (size_t index, size_t length) noexcept;
        void writeLines (const ChunkLanes& in, int count) noexcept;
        void writeMixedLines (const ChunkLanes& previousReads, int count) noexcept;
        /** Each line's reads at count write positions from start on. */
        void readLines (size_t start, ChunkLanes& out, int count) const noexcept;

        // Every line takes a sample each time, so the lines share one write position and rings
        // of one size, side by side: a chunk finds its place in them once for all sixteen.
        std::vector<float> lineRings;
        size_t lineStride = 0, lineMask = 0, linePosition = 0, lineCopied = 0;
        DelayRing sharedDelay;                    // or one signal read at every line's tap
        std::array<DelayRing::Tap, numLines> taps {};
        DelayRing::Tap shortestTap;

        struct ReadSharedTaps;
    };
}

} // namespace orvant
