#pragma once

#include <array>
#include <cstddef>

namespace orvant
{

/** The shapes the reverb's building blocks hand each other: sixteen lines, and a chunk of samples
    of each, laid out so that loops over time run side by side. */
namespace reverb
{
    inline constexpr size_t numLines = 16;

    /** The engine runs in chunks of at most this many samples, and never more than the shortest
        line in the loop, so each chunk's line reads are all written already. */
    inline constexpr int maximumChunkSamples = 256;

    /** One sample of every line. */
    using Vector = std::array<float, numLines>;
    /** A chunk of one signal. */
    using ChunkSignal = std::array<float, maximumChunkSamples>;
    /** A chunk of every line, line by line. */
    using ChunkLanes = std::array<ChunkSignal, numLines>;
    /** The same, sample by sample: a lane per line. */
    using SamplesOfLanes = std::array<Vector, maximumChunkSamples>;
    /** Where each line's samples go. */
    using LinePointers = std::array<float*, numLines>;

    /** Loops that need no earlier sample run over blocks of this many samples at once. */
    inline constexpr size_t samplesPerBlock = 8;

    /** Where the whole blocks covering count samples end: a chunk's lanes have room for them, and
        what they hold past count is never used. */
    inline constexpr size_t wholeBlocksEnd (int count) noexcept
    {
        return (static_cast<size_t> (count) + samplesPerBlock - 1) / samplesPerBlock * samplesPerBlock;
    }

    /** The rate the engine's tables of delays are written for. */
    inline constexpr double tableRate = 48000.0;

    /** A table's delay at a rate, in whole samples, rounded down. */
    inline size_t samplesAtRate (size_t samplesAt48k, double sampleRate) noexcept
    {
        if (sampleRate <= 0.0)
            return samplesAt48k;

        return static_cast<size_t> (static_cast<double> (samplesAt48k) * sampleRate / tableRate);
    }
}

} // namespace orvant
