#include "DiffusionStep.h"
#include "Hadamard.h"

namespace orvant
{

namespace reverb
{
    void DiffusionStep::prepare (const juce::dsp::ProcessSpec& spec, const std::array<size_t, numLines>& lengths, Input input)
    {
        juce::ignoreUnused (spec);
        const auto longest = *std::max_element (lengths.begin(), lengths.end());

        if (input == Input::sameOnEveryLine)
        {
            sharedDelay.setMaximumDelay (static_cast<int> (longest), maximumChunkSamples);

            for (size_t j = 0; j < numLines; ++j)
                taps[j] = sharedDelay.tapAt (static_cast<float> (lengths[j]));

            shortestTap = *std::min_element (taps.begin(), taps.end(), [] (const auto& a, const auto& b) { return a.whole < b.whole; });
            return;
        }

        // Room for the longest delay and a whole chunk written ahead of its reads.
        rings.allocate (numLines, longest + 2 + static_cast<size_t> (maximumChunkSamples));
        jassert (rings.copied() >= static_cast<size_t> (maximumChunkSamples)); // a chunk's reads are one run

        for (size_t j = 0; j < numLines; ++j)
        {
            jassert (lengths[j] >= 1); // each chunk is written before it is read
            taps[j] = { lengths[j], 0.0f };
        }
    }

    void DiffusionStep::reset()
    {
        rings.clear();
        sharedDelay.clear();
    }

    void DiffusionStep::process (Vector& x) noexcept
    {
        Vector out;

        // Read before write, so a line of length t returns the value written t writes earlier.
        const size_t position = rings.position(), mask = rings.mask();

        for (size_t j = 0; j < numLines; ++j)
        {
            const float* ring = lineRing (j);
            const float newer = ring[(position - taps[j].whole) & mask];
            const float older = ring[(position - taps[j].whole - 1) & mask];
            out[j] = newer + taps[j].fraction * (older - newer);
        }

        rings.writeInPieces (1, [this, &x] (size_t, size_t, size_t to) {
            for (size_t j = 0; j < numLines; ++j)
                lineRing (j)[to] = x[j];
        });

        Hadamard::mix (out);
        x = out;
    }

    // A functor, not a lambda: a lambda's body is a function of its own, built for the baseline
    // processor unless the compiler inlines it, where this one is forced inline into readUniform's build.
    struct DiffusionStep::ReadSharedTaps
    {
        const DiffusionStep& step;
        ChunkLanes& reads;

        /** The taps' reads of run samples from ring position from on, into the reads from offset on. */
        struct Runs
        {
            const DiffusionStep& step;
            ChunkLanes& reads;
            size_t from;
            int offset, run;

            forcedinline const float* straight (size_t j) const noexcept { return step.sharedDelay.straightRead (step.taps[j], from, run); }
            forcedinline float fraction (size_t j) const noexcept { return step.taps[j].fraction; }
            forcedinline float* out (size_t j) const noexcept { return reads[j].data() + offset; }
            forcedinline void readAlone (size_t j) const noexcept { step.sharedDelay.readTap (step.taps[j], from, out (j), run); }
        };

        forcedinline void operator() (size_t from, int offset, int run) const noexcept
        {
            DelayRing::interpolateInGroups<numLines> (Runs { step, reads, from, offset, run }, run);
        }
    };

    ORVANT_WIDE_VECTORS void DiffusionStep::readUniform (const float* in, ChunkLanes& reads, int count) noexcept
    {
        sharedDelay.writeAndRead (in, count, shortestTap, ReadSharedTaps { *this, reads });
    }

    void DiffusionStep::processUnmixed (const ChunkLanes& in, ChunkLanes& reads, int count) noexcept
    {
        // Every delay is a sample or more, so the chunk can be written before any of it is read.
        const size_t start = rings.position();
        writeLines (in, count);
        readLines (start, reads, count);
    }

    bool DiffusionStep::straightWrite (size_t count, LinePointers& lines) noexcept
    {
        const size_t first = rings.position() & rings.mask();

        if (first + count > rings.mask())
            return false;

        for (size_t j = 0; j < numLines; ++j)
            lines[j] = lineRing (j) + first;

        return true;
    }

    void DiffusionStep::readWrittenAhead (ChunkLanes& reads, int count) noexcept
    {
        const size_t start = rings.position();
        rings.renewCopies (start & rings.mask(), static_cast<size_t> (count));
        rings.advance (static_cast<size_t> (count));
        readLines (start, reads, count);
    }

    void DiffusionStep::processReads (const ChunkLanes& previousReads, ChunkLanes& reads, int count) noexcept
    {
        const size_t start = rings.position();
        writeMixedLines (previousReads, count);
        readLines (start, reads, count);
    }

    void DiffusionStep::writeMixedLines (const ChunkLanes& previousReads, int count) noexcept
    {
        rings.writeInPieces (static_cast<size_t> (count), [this, &previousReads] (size_t from, size_t length, size_t to) {
            LinePointers lines;

            for (size_t j = 0; j < numLines; ++j)
                lines[j] = lineRing (j) + to;

            Hadamard::mixInto (previousReads, from, length, lines);
        });
    }

    void DiffusionStep::writeLines (const ChunkLanes& in, int count) noexcept
    {
        rings.writeInPieces (static_cast<size_t> (count), [this, &in] (size_t from, size_t length, size_t to) {
            for (size_t j = 0; j < numLines; ++j)
                std::copy_n (in[j].data() + from, length, lineRing (j) + to);
        });
    }

    ORVANT_WIDE_VECTORS void DiffusionStep::readLines (size_t start, ChunkLanes& out, int count) const noexcept
    {
        // The copies after the rings' end make every line's reads one straight run.
        jassert (static_cast<size_t> (count) <= rings.copied());

        ORVANT_UNROLLED
        for (size_t group = 0; group < numLines; group += DelayRing::runsAtOnce)
        {
            std::array<const float*, DelayRing::runsAtOnce> newest;
            std::array<float, DelayRing::runsAtOnce> fractions;
            std::array<float*, DelayRing::runsAtOnce> to;

            ORVANT_UNROLLED
            for (size_t r = 0; r < DelayRing::runsAtOnce; ++r)
            {
                newest[r] = lineRing (group + r) + ((start - taps[group + r].whole) & rings.mask());
                fractions[r] = taps[group + r].fraction;
                to[r] = out[group + r].data();
            }

            DelayRing::interpolateRuns (newest, fractions, to, count);
        }
    }
}

} // namespace orvant
