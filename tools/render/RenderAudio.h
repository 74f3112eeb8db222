#pragma once

#include "RenderOptions.h"

#include <juce_audio_basics/juce_audio_basics.h>

/** The render's audio: its input (a file, an impulse or seeded noise) and its output file. */
namespace RenderAudio
{
    constexpr int stereo = 2; // every render is stereo, a mono input on both channels

    /** Why a render stopped, as its user reads it. */
    struct RenderError
    {
        juce::String message;
    };

    [[noreturn]] inline void fail (const juce::String& message) { throw RenderError { message }; }

    struct Input
    {
        juce::AudioBuffer<float> audio;
        double sampleRate = 48000.0;
    };

    /** The options' input, in stereo (a mono file on both channels). */
    Input makeInput (const RenderOptions& options);

    /** Writes the audio as 32-bit float WAV, never leaving a partial file under the name. */
    void writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate);
}
