#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <vector>

namespace orvant
{

/** The storage of one or more delay lines as rings of one power-of-two size, side by side, that
    are written together: one write position for all of them. Each ring keeps a copy of its last
    sample in the slot before its first, so that a read starting at its first sample finds its
    older neighbour beside it, and copies of its first samples after its end, so that a read of up
    to copiedSamples is one straight run wherever it starts. The writes keep the copies current. */
class RingLines
{
public:
    /** A read of up to this many samples is one straight run, wherever in a ring it starts (or of
        the whole ring, where that is shorter). */
    static constexpr size_t copiedSamples = 256;

    /** Sizes numLines rings of at least minimumSize samples each and clears them; allocates. */
    void allocate (size_t numLines, size_t minimumSize)
    {
        const auto size = static_cast<size_t> (juce::nextPowerOfTwo (static_cast<int> (minimumSize)));
        copies = std::min (size, copiedSamples);
        stride = 1 + size + copies;
        ringMask = size - 1;
        lines = numLines;
        storage.assign (stride * numLines, 0.0f);
        writePosition = 0;
    }

    /** Silence in every ring, and the write position back at the start. */
    void clear() noexcept
    {
        std::fill (storage.begin(), storage.end(), 0.0f);
        writePosition = 0;
    }

    /** Line l's ring: its first sample, with the copies before and after it. */
    float* line (size_t l) noexcept { return storage.data() + l * stride + 1; }
    const float* line (size_t l) const noexcept { return storage.data() + l * stride + 1; }

    size_t mask() const noexcept { return ringMask; }
    size_t copied() const noexcept { return copies; }
    /** How many samples have been written to each line (modulo the size_t range). */
    size_t position() const noexcept { return writePosition; }
    /** Moves the write position past count samples the caller has written itself. */
    void advance (size_t count) noexcept { writePosition += count; }

    /** Calls write (from, length, to) for the pieces of the next count samples that do not cross
        the rings' end (from: how many samples came before the piece, to: where in each ring it
        starts), keeps the copies current, and moves the write position past them. */
    template <typename WritePiece>
    forcedinline void writeInPieces (size_t count, WritePiece&& write) noexcept
    {
        const size_t first = writePosition & ringMask;

        // Short of the rings' last sample and past their first samples: one piece, and the copies
        // beside the rings stand.
        if (first >= copies && first + count <= ringMask)
        {
            write (size_t { 0 }, count, first);
            writePosition += count;
            return;
        }

        for (size_t done = 0; done < count;)
        {
            const size_t index = (writePosition + done) & ringMask;
            const size_t length = std::min (count - done, ringMask + 1 - index);
            write (done, length, index);

            if (index + length > ringMask)
                renewLastSampleCopies();

            renewCopies (index, length);
            done += length;
        }

        writePosition += count;
    }

    /** After a write of length samples from index on in every ring: their copies after the rings'
        end, for those among the rings' first samples. */
    forcedinline void renewCopies (size_t index, size_t length) noexcept
    {
        if (index >= copies)
            return;

        const size_t count = std::min (length, copies - index);

        for (size_t l = 0; l < lines; ++l)
            std::copy_n (line (l) + index, count, line (l) + ringMask + 1 + index);
    }

    /** After a write of each ring's last sample: its copy before the first. */
    forcedinline void renewLastSampleCopies() noexcept
    {
        for (size_t l = 0; l < lines; ++l)
            line (l)[-1] = line (l)[ringMask];
    }

private:
    std::vector<float> storage;
    size_t lines = 0, stride = 0, ringMask = 0, copies = 0, writePosition = 0;
};

} // namespace orvant
