#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** 32-bit float WAV files as readers expect them. JUCE's writer leaves out the fmt chunk's
    extension size and the fact chunk that every non-PCM WAV file carries, and sox warns about
    such files; this writer puts both in. */
namespace FloatWav
{
    /** Writes the whole buffer, channels interleaved; false if the stream fails or the audio
        is too long for a RIFF file. */
    bool write (juce::OutputStream& stream, const juce::AudioBuffer<float>& audio, double sampleRate);
}
