// The engine and stages as they first landed, one sample at a time: the reference the
// product's fast forms must match sample for sample. Built only into the tests.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

namespace reference
{

/** Input drive of "Inferno": an envelope-dependent, asymmetric hard clipper, a two-band tilt EQ
    following the hue, and a smoothed output gain. Processes every channel of the buffer, one
    after the other, through one envelope and one pair of filters. process() never allocates. */
class SaturationProcessor
{
public:
    SaturationProcessor();

    /** Sets the tilt for the sample rate, clears the filters and restarts the drive ramp. */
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
    void updateTiltEQ();

    float drive = 4.0f;
    float outputGainDb = 0.0f;
    float hue = 0.5f;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> smoothedDrive { 0.0f };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> smoothedOutputGainDb { 0.0f };
    bool startAtSettings = true;
    float envelope = 0.0f;
    juce::dsp::IIR::Filter<float> lowShelf;
    juce::dsp::IIR::Filter<float> highShelf;
    double sampleRate = 48000.0;
};
} // namespace reference
