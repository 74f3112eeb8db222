#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

/** Three-band mid/side widener. process() never allocates or locks. */
class ImmersionProcessor
{
public:
    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset();
    void process (juce::AudioBuffer<float>& buffer, float depth);

private:
    double sampleRate = 44100.0;
};
