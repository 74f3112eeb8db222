#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

/** Level and decay measurements shared by the render tool and the tests. */
namespace SignalAnalysis
{
    /** Largest absolute sample over all channels. */
    float peak (const juce::AudioBuffer<float>& buffer);

    /** Root mean square over all channels and samples. */
    float rms (const juce::AudioBuffer<float>& buffer);

    /** Seconds until the energy decay curve (Schroeder's backward integral, summed over
        channels, measured from its start) first falls 60 dB; nothing when it never does. */
    std::optional<double> decayTimeToMinus60dB (const juce::AudioBuffer<float>& buffer, double sampleRate);

    /** RT60 extrapolated from the energy decay curve's fall from -5 dB to -35 dB (T30),
        which ignores the first arrival and the noise floor; nothing when it never reaches -35 dB. */
    std::optional<double> rt60FromT30 (const juce::AudioBuffer<float>& buffer, double sampleRate);
}
