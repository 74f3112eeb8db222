#pragma once

#include "Lanes.h"
#include "dsp/primitives/Biquad.h"
#include "dsp/primitives/DelayRing.h"

#include <juce_dsp/juce_dsp.h>

namespace orvant
{

namespace reverb
{
    /** Twelve reflections of the pre-delayed input, each at its own time and gain on either side,
        low-passed and mixed in quietly under the late sound. */
    class EarlyReflections
    {
    public:
        static constexpr size_t numReflections = 12;
        static constexpr float level = 0.05f; // after the low-pass: under the late sound

        /** Left times in ms, right times in ms, left gains, right gains. */
        static constexpr std::array<std::array<float, numReflections>, 4> pattern { {
            { 0.3f, 0.8f, 1.5f, 2.4f, 3.5f, 4.8f, 6.2f, 7.8f, 9.5f, 11.3f, 13.2f, 15.0f },
            { 0.5f, 1.1f, 1.9f, 2.9f, 4.1f, 5.5f, 7.0f, 8.7f, 10.5f, 12.4f, 14.4f, 16.5f },
            { 0.30f, 0.27f, 0.24f, 0.21f, 0.18f, 0.15f, 0.12f, 0.09f, 0.07f, 0.05f, 0.03f, 0.02f },
            { 0.28f, 0.25f, 0.22f, 0.19f, 0.16f, 0.13f, 0.10f, 0.08f, 0.06f, 0.04f, 0.03f, 0.02f },
        } };

        /** One reflection: a tap and a gain per side, read from the ring every reflection shares. */
        struct Reflection
        {
            /** Sizes a ring for the reflections at this rate; allocates. */
            static void prepareRing (DelayRing& sharedRing, double sampleRate);
            void prepare (const DelayRing& sharedRing, double sampleRate, float leftMs, float rightMs, float leftGainIn, float rightGainIn);

            DelayRing::Tap leftTap, rightTap;
            float leftGain = 0.0f;
            float rightGain = 0.0f;
        };

        /** Allocates. */
        void prepare (double sampleRate);
        void reset() noexcept;

        /** The reflections of count samples of in, into left and right, before their low-pass
            and their level. */
        void process (const float* in, float* __restrict left, float* __restrict right, int count) noexcept;

        /** The reflections' low-pass, taken to run sample by sample over process()'s output. It
            is a chain, each sample waiting on the one before: a caller runs it in a loop with
            another chain, so that each fills the other's waits. Handed back with releaseLowPass(). */
        StereoBiquad::Held holdLowPass() const noexcept { return lowPass.hold(); }
        void releaseLowPass (const StereoBiquad::Held& held) noexcept { lowPass.release (held); }

    private:
        struct AddReflections;

        DelayRing ring; // the pre-delayed input, read by every reflection
        std::array<Reflection, numReflections> reflections;
        DelayRing::Tap shortestTap;
        StereoBiquad lowPass;
    };
}

} // namespace orvant
