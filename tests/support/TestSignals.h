#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>

/** Signal makers and a block-wise render helper for the tests. */
namespace TestSignals
{
    juce::AudioBuffer<float> impulse (int numChannels, int numSamples, float amplitude = 1.0f);
    juce::AudioBuffer<float> noise (int numChannels, int numSamples, float amplitude = 0.5f, juce::int64 seed = 1);
    juce::AudioBuffer<float> sine (int numChannels, int numSamples, double frequency, double sampleRate,
                                   float amplitude = 0.5f);
    juce::AudioBuffer<float> constant (int numChannels, int numSamples, float value);

    /** Processes the whole signal in place, in host-sized blocks, through process (block). */
    void processInBlocks (juce::AudioBuffer<float>& signal, int blockSize,
                          const std::function<void (juce::AudioBuffer<float>&)>& process);

    bool allFinite (const juce::AudioBuffer<float>& buffer);
    float maxAbsDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channel);
    /** Same shape and every sample the same (bit for bit, NaN never). */
    bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b);
}
