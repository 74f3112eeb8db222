#include "FDNReverb.h"

void FDNReverb::prepare (const juce::dsp::ProcessSpec& spec)
{
    if (spec.sampleRate <= 0.0 || spec.maximumBlockSize == 0 || spec.numChannels == 0)
        return;

    sampleRate = spec.sampleRate;
}

void FDNReverb::reset() {}

void FDNReverb::process (juce::AudioBuffer<float>&) {}

void FDNReverb::setDecayTime (float) {}
void FDNReverb::setDamping (float) {}
void FDNReverb::setPreDelay (float) {}
void FDNReverb::setStereoWidth (float) {}
