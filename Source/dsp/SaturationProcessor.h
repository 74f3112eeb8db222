#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include "Biquad.h"
#include "WideVectors.h"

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
    /** The envelope's next state after one input sample; the sample's output is outputScale of it. */
    float nextEnvelopeState (float state, float x, float d) const noexcept;
    void processInOrder (float* samples, int numSamples);
    void processStereo (float* left, float* right, int numSamples);
    /** A long stereo block's envelope runs in this many segments side by side. */
    static constexpr size_t numSegments = 8;
    /** A stereo block's envelope in segments run side by side; the states go to envelopeStates. */
    void runEnvelopeInSegments (const float* left, const float* right, size_t numSamples);
   #if ORVANT_SSE_KERNELS
    /** Runs the segments' guesses; returns where each guess stood just before its segment's
        first sample (the first segment's is its true state). */
    std::array<float, numSegments> runSegmentsSideBySide (size_t steps);
   #endif
    /** Runs the samples from..to of the block's envelope again from the true state until it meets
        the guessed run; returns the state at to - 1. */
    float rejoinGuessedRun (float state, size_t from, size_t to) noexcept;
    void updateTiltEQ();
    /** The output gain for a level in dB, recomputed only when the level moves. */
    float outputGainFor (float dB) noexcept;

    float drive = 4.0f;
    float outputGainDb = 0.0f;
    float hue = 0.5f;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> smoothedDrive { 0.0f };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> smoothedOutputGainDb { 0.0f };
    bool startAtSettings = true;   // the next block takes its drive and output gain at once
    float envelope = 0.0f;
    // A stereo block's drive and output gain for every sample in the order they are drawn (left,
    // then right), and its envelope's inputs and the states it passes through, in the same order
    // (a short block keeps its right channel's inputs and guessed states there).
    std::vector<float> drives, gains, envelopeInputs, envelopeStates;
    // Designed with the framework, in place (no allocation once made); run by the Biquads.
    juce::dsp::IIR::Coefficients<float>::Ptr lowShelfCoefficients, highShelfCoefficients;
    Biquad lowShelf, highShelf;
    float lastOutputGainDb = std::numeric_limits<float>::quiet_NaN();
    float lastOutputGain = 1.0f;
    double sampleRate = 48000.0;
};

} // namespace orvant
