#pragma once

#include "DiffusionStep.h"
#include "Lanes.h"

namespace orvant
{

namespace reverb
{
    /** Spreads the input over the sixteen lines and smears it in time before the loop: three
        diffusion steps of sixteen delays and a Hadamard mix each. */
    class InputDiffuser
    {
    public:
        static constexpr size_t numSteps = 3;

        /** Per step, one delay per line, in samples at 48 kHz. */
        static constexpr std::array<std::array<size_t, numLines>, numSteps> delayTimes { {
            { 96, 120, 144, 168, 192, 216, 240, 264, 288, 312, 336, 360, 384, 108, 156, 204 },
            { 480, 720, 960, 1200, 1440, 1680, 1920, 2160, 2400, 640, 1120, 1600, 800, 1360, 1840, 2080 },
            { 960, 1440, 1920, 2400, 2880, 3360, 3840, 4320, 4800, 1280, 2240, 3200, 1600, 2720, 3680, 4160 },
        } };

        /** The step the feedback runs through as well, through lines of its own. */
        static constexpr size_t stepSharedWithFeedback = 0;

        /** A step's delays at a rate, as its lines are sized. */
        static std::array<size_t, numLines> stepLengths (size_t step, double sampleRate);

        /** Allocates. */
        void prepare (const juce::dsp::ProcessSpec& spec);
        void reset();

        /** count samples of the input, the same on every line, diffused into out. */
        void process (const float* in, ChunkLanes& out, int count) noexcept;

    private:
        /** The order the input meets the steps in; the first takes it the same on every line. */
        static constexpr std::array<size_t, numSteps> order { 1, 2, 0 };

        std::array<DiffusionStep, numSteps> steps;
        ChunkLanes firstReads {}, secondReads {}; // each step's reads, before the next mixes them
    };
}

} // namespace orvant
