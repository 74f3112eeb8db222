#pragma once

#include "EarlyReflections.h"
#include "Lanes.h"
#include "../Biquad.h"

namespace orvant
{

namespace reverb
{
    /** Soft clipper on the engine's output: x (27 + x²) / (27 + 9 x²), saturating at ±3. */
    float fastTanh (float x) noexcept;

    /** The reverb's output: the lines' outputs summed into two sides (even lines left, odd right),
        widened, high-passed, joined by the early reflections and soft-clipped. The high-pass is
        one chain through both sides, each sample waiting on the one before; the reflections'
        low-pass runs in its loop, its own chain in the high-pass's waits. */
    class LateOutput
    {
    public:
        void prepare (double sampleRate);
        void reset() noexcept;

        /** count samples of the lines and the reflections into left and right; the reflections
            are low-passed in place by earlyLowPass and join at their level. */
        void process (const ChunkLanes& lines, float* earlyLeft, float* earlyRight, StereoBiquad::Held& earlyLowPass,
                      float* left, float* right, int count, float width) noexcept;

    private:
        void sumLines (const ChunkLanes& lines, int count) noexcept;
        /** The sums, scaled and widened: what the high-pass takes, for both sides. */
        void widen (int count, float width) noexcept;
        void highPassBeside (StereoBiquad::Held& earlyLowPass, float* earlyLeft, float* earlyRight, int count) noexcept;
        void clip (const float* earlyLeft, const float* earlyRight, float* left, float* right, int count) const noexcept;

        Biquad outputHighPass;
        ChunkSignal lateLeft {}, lateRight {};
    };
}

} // namespace orvant
