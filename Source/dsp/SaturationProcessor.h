#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

/** Input drive of "Inferno": envelope-shaped asymmetric clipper, tilt EQ and output gain.
    Processes every channel of the buffer. */
class SaturationProcessor
{
public:
    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset();
    void process (juce::AudioBuffer<float>& buffer, float drive, float outputGainDb);
    void setHue (float hue);

private:
    double sampleRate = 48000.0;
};
