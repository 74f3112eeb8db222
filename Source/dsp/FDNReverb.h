#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

/** The reverb engine: a 16-line feedback delay network behind Hadamard diffusion,
    with twelve early-reflection taps. Replaces channels 0 and 1 with the wet signal.
    process() never allocates or locks. */
class FDNReverb
{
public:
    FDNReverb() = default;

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset();
    void process (juce::AudioBuffer<float>& buffer);

    void setDecayTime (float seconds);
    void setDamping (float amount);
    void setPreDelay (float milliseconds);
    void setStereoWidth (float width);

private:
    double sampleRate = 44100.0;
};
