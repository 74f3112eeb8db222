#include "SaturationProcessor.h"

void SaturationProcessor::prepare (const juce::dsp::ProcessSpec& spec) { sampleRate = spec.sampleRate; }
void SaturationProcessor::reset() {}
void SaturationProcessor::process (juce::AudioBuffer<float>&, float, float) {}
void SaturationProcessor::setHue (float) {}
