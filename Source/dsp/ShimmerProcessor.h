#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

/** Shimmer layer of "Cathedral": replaces the block with octave-up partials and
    slowed read voices of it. process() never allocates or locks. */
class ShimmerProcessor
{
public:
    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset();
    /** The block must not be longer than the prepared maximum block size. */
    void process (juce::AudioBuffer<float>& buffer, float amount);

private:
    double sampleRate = 44100.0;
};
