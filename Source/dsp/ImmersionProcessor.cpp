#include "ImmersionProcessor.h"

void ImmersionProcessor::prepare (const juce::dsp::ProcessSpec& spec) { sampleRate = spec.sampleRate; }
void ImmersionProcessor::reset() {}
void ImmersionProcessor::process (juce::AudioBuffer<float>&, float) {}
