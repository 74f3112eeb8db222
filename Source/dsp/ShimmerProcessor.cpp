#include "ShimmerProcessor.h"

void ShimmerProcessor::prepare (const juce::dsp::ProcessSpec& spec) { sampleRate = spec.sampleRate; }
void ShimmerProcessor::reset() {}
void ShimmerProcessor::process (juce::AudioBuffer<float>&, float) {}
