#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include "dsp/primitives/Biquad.h"
#include "dsp/vectors/WideKernels.h"
#include "dsp/vectors/WideVectors.h"

#include <array>
#include <limits>
#include <vector>

namespace orvant
{

/** Input drive of "Inferno": an envelope-dependent, asymmetric hard clipper, a two-band tilt EQ
    following the hue, and a smoothed output gain. Processes every channel of the buffer, one
    after the other, through one envelope and one pair of filters. process() never allocates. */
class SaturationProcessor
{
public:
    SaturationProcessor();

    /** Sets the tilt for the sample rate, clears the filters, restarts the drive ramp and sizes
        the scratch a stereo block needs. */
    void prepare (const juce::dsp::ProcessSpec& spec);
    /** Ends any ramp and clears the filters; the envelope carries on. */
    void reset();
    /** Saturates every channel in place; every written sample lies in -2..2. */
    void process (juce::AudioBuffer<float>& buffer, float drive, float outputGainDb);
    /** 0..1, clamped; rebuilds the tilt at once (in place, without allocating). */
    void setHue (float newHue);

    /** The per-sample curve; advances the envelope. */
    float applySaturation (float sample, float drive);

    float getEnvelope() const noexcept { return envelope; }

    /** The clipper's positive and negative limits for a drive at the current hue. */
    std::pair<float, float> clipLimits (float drive) const noexcept;

private:
    // The curve: the envelope follows the input's power, the drive grows with the envelope, the
    // clipper's threshold falls with the drive, and the smoothed output is the next envelope.
    static constexpr float envelopeMemory = 0.98f, envelopeInput = 0.02f;
    static constexpr float baseDrive = 0.65f, envelopeDrive = 3.2f, curveGain = 6.0f;
    static constexpr float thresholdAtUnityDrive = 0.4f, thresholdPerDrive = 0.035f, minimumThreshold = 0.05f;
    static constexpr float clippedShare = 0.9f, envelopeShare = 0.1f, outputScale = 0.85f;
    // A stereo block at least this long runs its envelope in segments side by side: at 64 a
    // segment is 8 samples, and with its run-up still far cheaper than the two-chain run
    // (measured on Inferno in instructions).
    static constexpr size_t segmentedBlockLength = 64;
    // Each guessed run starts this many samples before its segment: runs from different states
    // meet within a few samples, so the guess has usually met the true run by the segment's start
    // and the rejoin stops at once (at 64-sample blocks it otherwise ran most segments again).
    static constexpr size_t warmUpSteps = 8;

    /** The envelope's next state after one input sample; the sample's output is outputScale of it. */
    float nextEnvelopeState (float state, float x, float d) const noexcept;
    void processInOrder (float* samples, int numSamples);
    void processStereo (float* left, float* right, int numSamples);
    /** A long stereo block's envelope runs in this many segments side by side: two registers of
        eight, whose chains run in each other's waits, so the run takes half the steps of one register's. */
    static constexpr size_t numSegments = 16;
    static_assert (2 * segmentedBlockLength / numSegments >= warmUpSteps, "a run-up lies within the segment before");
    /** A stereo block's envelope in segments run side by side; the states go to envelopeStates. */
    void runEnvelopeInSegments (const float* left, const float* right, size_t numSamples, bool steadyDrive);
#if ORVANT_SSE_KERNELS
    /** A register of segments' drives gives the clipper's limits, the negative one negated
        (SegmentSteps.h). */
    template <typename Register>
    static void clipLimitsOf (const Register& drive, const Register& positiveScale, const Register& negativeScale,
                              Register& positiveLimit, Register& negatedNegativeLimit) noexcept;
    /** nextEnvelopeState's operations, in order, on every lane of a register: one segment a lane. */
    template <typename Register>
    static void stepSegments (Register& state, const Register& x, const Register& drive, const Register& positiveLimit,
                              const Register& negatedNegativeLimit) noexcept;

    /** Runs the segments' guesses, four to a register (SaturationSegments.cpp); returns where
        each guess stood just before its segment's first sample (the first segment's is its true
        state). */
    std::array<float, numSegments> runSegmentsSideBySide (size_t steps);
#endif
#if ORVANT_AVX2_KERNELS
    /** runSegmentsSideBySide's operations with AVX2, eight segments to a register
        (SaturationSegmentsAvx2.cpp); a steady drive is every sample's drives[0]. */
    std::array<float, numSegments> runSegmentsEightWide (size_t steps, bool steadyDrive);
#endif
    /** Whether each used segment's run-up ended at the state the segment before ends with (all
        full segments; lastSteps is the states' row of their last step). */
    static bool everyRunUpMet (const std::array<float, numSegments>& runUpEnds, const float* lastSteps, size_t usedSegments) noexcept;
    /** The segments' envelope outputs (outputScale of their states) in the order of the block. */
    float* takeOutputsInOrder (size_t segmentLength) noexcept;
    /** Runs a segment's samples again from the true state until they meet the guessed run;
        returns the state at the segment's last sample. */
    float rejoinGuessedRun (float state, size_t segment, size_t segmentLength, size_t length) noexcept;
    /** The length of each of the segments of a stereo block of numSamples a channel. */
    static constexpr size_t segmentLengthFor (size_t numSamples) noexcept { return (2 * numSamples + numSegments - 1) / numSegments; }
    void updateTiltEQ();
    /** The output gain for a level in dB, recomputed only when the level moves. */
    float outputGainFor (float dB) noexcept;

    float drive = 4.0f;
    float outputGainDb = 0.0f;
    float hue = 0.5f;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> smoothedDrive { 0.0f };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> smoothedOutputGainDb { 0.0f };
    bool wideKernels = WideKernels::inUse(); // chosen when made, as every stage chooses
    bool startAtSettings = true;             // the next block takes its drive and output gain at once
    float envelope = 0.0f;
    // A stereo block's drive and output gain for every sample in the order they are drawn (left,
    // then right), and its envelope's inputs, in the same order, and the states it passes through:
    // a long block's as its segments ran them, side by side; a short block's right channel's
    // guessed states, in order. A long block's tilted output then takes the inputs' place.
    std::vector<float> drives, gains, envelopeInputs, envelopeStates;
    // Designed with the framework, in place (no allocation once made); run by the Biquads.
    juce::dsp::IIR::Coefficients<float>::Ptr lowShelfCoefficients, highShelfCoefficients;
    Biquad lowShelf, highShelf;
    float lastOutputGainDb = std::numeric_limits<float>::quiet_NaN();
    float lastOutputGain = 1.0f;
    double sampleRate = 48000.0;
};

} // namespace orvant
