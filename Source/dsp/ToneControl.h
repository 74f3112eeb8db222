#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

/** Hue-controlled tilt of the wet signal for "Canyon" and "Cathedral". */
class ToneControl
{
public:
    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset();
    void process (juce::AudioBuffer<float>& buffer);

    void setHue (float hue);
    void setLowShelfFreq (float hz);
    void setLowShelfGain (float dB);
    void setHighShelfFreq (float hz);
    void setHighShelfGain (float dB);

private:
    double sampleRate = 44100.0;
};
