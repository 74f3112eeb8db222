#pragma once

#include "Lanes.h"
#include "dsp/primitives/DelayRing.h"

#include <juce_dsp/juce_dsp.h>

namespace orvant
{

namespace reverb
{
    /** The network's sixteen delay lines, each with a random walk that moves its delay a little:
        read a chunk, then written with the chunk's feedback. */
    class LoopLines
    {
    public:
        /** Nominal lengths, in samples at 48 kHz; each rate adds its own small random adjustments. */
        static constexpr std::array<size_t, numLines> nominalLengths {
            1009, 1132, 1270, 1425, 1599, 1794, 2012, 2257, 2532, 2841, 3187, 3575, 4011, 4500, 5049, 5664
        };

        /** Sizes the lines for the rate; the walks and their random sequence go on. Allocates. */
        void prepare (const juce::dsp::ProcessSpec& spec);
        /** Clears the lines and starts the walks again from the middle, with the same sequence:
            the output depends only on the input since the last reset, never on how long the
            instance ran before. */
        void reset() noexcept;

        /** The longest chunk the lines can read before it is written: the shortest delay any line
            can walk to. */
        int longestChunk() const noexcept { return readableAhead; }

        /** The lines' next count samples, moving the walks where they are due. */
        void read (ChunkLanes& out, int count) noexcept;
        /** Writes the Hadamard mix of count samples of feedback into the lines, NaN and infinity as
            zero; feedback may be left holding the mix. */
        void writeMixed (ChunkLanes& feedback, int count) noexcept;

        float lineLength (size_t line) const noexcept { return lines[line].length; }
        float walkPosition (size_t line) const noexcept { return lines[line].walk; }

        /** The average nominal length at a rate, in seconds: what the decay is set for. */
        static float averageNominalSeconds (double sampleRate) noexcept;

        /** The delay a line asks for at a walk position: the walk moves it by up to excursion
            either way, and the line (its maximum is its length) clamps the longer half away. */
        static float walkedDelay (float length, float walk, float excursion) noexcept;

    private:
        struct Line
        {
            DelayRing delay;
            float length = 0.0f;
            float walk = 0.0f;
        };

        /** Moves the walks every 129th call; true when they moved. */
        bool updateRandomWalks() noexcept;
        void applyWalkedDelays() noexcept;
        /** The reads of a run that the walks do not move in, done samples into the chunk. */
        void readRun (ChunkLanes& out, int done, int run) noexcept;
        struct LineRuns;

        std::array<Line, numLines> lines;
        static constexpr juce::int64 walkSeed = 12345;
        juce::Random walkRandom { walkSeed };
        int walkUpdateCounter = 0;
        bool walkedDelaysStale = true; // the lines' delays must follow their walks again
        float walkExcursion = 0.0f;    // samples; set with the rate
        int readableAhead = 1;         // whole samples
    };
}

} // namespace orvant
