#pragma once

#include "EarlyReflections.h"
#include "Lanes.h"
#include "dsp/primitives/Biquad.h"

namespace orvant
{

namespace reverb
{
    /** Soft clipper on the engine's output: x (27 + x²) / (27 + 9 x²), saturating at ±3. */
    float fastTanh (float x) noexcept;

    /** The reverb's output: the lines' outputs summed into two sides (even lines left, odd right),
        widened, high-passed, joined by the early reflections and soft-clipped.
        The high-pass is one chain through both sides, each sample waiting on the one before; it
        runs in two parts, each beside another filter's chain (see highPassBeside()). A chunk
        takes takeLines(), highPassBeside() over every sample, then join(). */
    class LateOutput
    {
    public:
        void prepare (double sampleRate);
        void reset() noexcept;

        /** Sums and widens count samples of the lines: what the high-pass takes. */
        void takeLines (const ChunkLanes& lines, int count, float width) noexcept;

        /** The high-pass on the samples from start to end, in the same loop as besideCount samples
            of another stereo filter, beside, in place on besideLeft and besideRight: neither
            chain waits on the other, so each runs in the other's waits. */
        void highPassBeside (size_t start, size_t end, StereoBiquad::Held& beside,
                             float* besideLeft, float* besideRight, size_t besideCount) noexcept;

        /** count samples of the high-passed late sound and of the low-passed reflections, at
            their level, soft-clipped into left and right. */
        void join (const float* earlyLeft, const float* earlyRight, float* left, float* right, int count) const noexcept;

    private:
        void sumLines (const ChunkLanes& lines, int count) noexcept;
        /** The sums, scaled and widened: what the high-pass takes, for both sides. */
        void widen (int count, float width) noexcept;

        Biquad outputHighPass;
        ChunkSignal lateLeft {}, lateRight {};
    };
}

} // namespace orvant
