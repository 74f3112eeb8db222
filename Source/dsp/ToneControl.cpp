/*
 * Stores the prepared sample rate and passes audio through: process() leaves the buffer as it
 * came, and settings change nothing.
 */
#include "ToneControl.h"

void ToneControl::prepare (const juce::dsp::ProcessSpec& spec) { sampleRate = spec.sampleRate; }
void ToneControl::reset() {}
void ToneControl::process (juce::AudioBuffer<float>&) {}
void ToneControl::setHue (float) {}
void ToneControl::setLowShelfFreq (float) {}
void ToneControl::setLowShelfGain (float) {}
void ToneControl::setHighShelfFreq (float) {}
void ToneControl::setHighShelfGain (float) {}
