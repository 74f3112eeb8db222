#pragma once

#include "Lanes.h"

namespace orvant
{

namespace reverb
{
    /** What the loop feeds back: each line's output scaled by the gain that sets the decay, mixed
        into every line by a Householder reflection, held within a limit, with the diffused input
        added and each line's polarity applied. */
    class FeedbackMatrix
    {
    public:
        /** Each line's feedback polarity (+1 or -1). */
        static constexpr std::array<float, numLines> polarities {
            1.0f, -1.0f, 1.0f, 1.0f, -1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f, -1.0f, 1.0f, 1.0f, -1.0f, 1.0f, -1.0f
        };

        FeedbackMatrix();

        /** The gain that takes a line of averageLineSeconds down by 60 dB in the decay time (held
            to 0.1–30 s); a change of under 0.01 s is ignored. */
        void setDecayTime (float seconds, float averageLineSeconds) noexcept;

        float lineGain (size_t line) const noexcept { return gains[line]; }
        float entry (size_t row, size_t column) const noexcept { return matrix[row][column]; }

        /** The next count writes of the loop, from the lines' outputs and the diffused input, into
            out's lines: in whole blocks of samples, so up to seven past count. */
        void process (const ChunkLanes& lines, const ChunkLanes& diffusedInput, int count, const LinePointers& out) const noexcept;

    private:
        void processPlain (const ChunkLanes& lines, const ChunkLanes& diffusedInput, int count, const LinePointers& out) const noexcept;
        /** processPlain's arithmetic on as many samples at once as a Register holds: four with SSE,
            eight with AVX2. */
        template <typename Register>
        void processWide (const ChunkLanes& lines, const ChunkLanes& diffusedInput, int count, const LinePointers& out) const noexcept;
        void processFourWide (const ChunkLanes& lines, const ChunkLanes& diffusedInput, int count, const LinePointers& out) const noexcept;
        void processAvx2 (const ChunkLanes& lines, const ChunkLanes& diffusedInput, int count, const LinePointers& out) const noexcept;

        static constexpr float limit = 100.0f; // the mix's most, either way, before the input joins it
        static constexpr float inputScale = 0.1f;

        /** The product takes this many rows at once. */
        static constexpr size_t rowsAtOnce = 4;

        std::array<Vector, numLines> matrix {};
        // [k][l]: every entry repeated for each sample of a block, so the product reads it whole.
        alignas (32) std::array<std::array<std::array<float, samplesPerBlock>, numLines>, numLines> splat {};
        alignas (16) Vector gains {};
        float lastDecayTime = -1.0f;
        bool avx2 = false; // chosen when made, as every stage chooses
    };
}

} // namespace orvant
