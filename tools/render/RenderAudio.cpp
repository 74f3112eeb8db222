/*
 * Produces the stereo float buffer that a render starts from, and writes a finished buffer to
 * disk. makeInput picks the source from the options: a decoded file keeps its own sample rate,
 * while an impulse or noise takes the options' rate. Failures detected here leave through fail as
 * a RenderError, so a caller gets either a complete result or an exception.
 */
#include "RenderAudio.h"
#include "FloatWav.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <limits>
#include <memory>

namespace RenderAudio
{
    namespace
    {
        constexpr juce::int64 noiseSeed = 0x0a11ce;
        constexpr float noiseLevel = 0.5f;

        // Accepts whatever registerBasicFormats can decode, not WAV alone.
        Input readWavInput (const juce::File& file)
        {
            if (! file.existsAsFile())
                fail ("input not found: " + file.getFullPathName());

            juce::AudioFormatManager formats;
            formats.registerBasicFormats();
            std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

            if (reader == nullptr)
                fail ("input is not a readable audio file: " + file.getFullPathName());

            // AudioBuffer counts samples in int, so this check has to come before the cast below.
            if (reader->lengthInSamples <= 0 || reader->lengthInSamples > std::numeric_limits<int>::max())
                fail ("input has no samples or is too long: " + file.getFullPathName());

            Input input;
            input.sampleRate = reader->sampleRate;
            const int length = static_cast<int> (reader->lengthInSamples);
            input.audio.setSize (stereo, length);
            input.audio.clear();

            // The right channel is requested only when the file has one; a mono file gets its
            // second channel from the copy below.
            if (! reader->read (&input.audio, 0, length, 0, true, reader->numChannels > 1))
                fail ("input could not be decoded: " + file.getFullPathName());

            if (reader->numChannels == 1)
                input.audio.copyFrom (1, 0, input.audio, 0, 0, length);

            return input;
        }
    }

    Input makeInput (const RenderOptions& options)
    {
        if (options.inputKind == RenderOptions::InputKind::file)
            return readWavInput (options.inputFile);

        Input input;
        input.sampleRate = options.sampleRate;

        if (options.inputKind == RenderOptions::InputKind::impulse)
        {
            input.audio.setSize (stereo, 1);
            input.audio.setSample (0, 0, 1.0f);
            input.audio.setSample (1, 0, 1.0f);
            return input;
        }

        // Rounding can give 0: 0.00001 s at 48000 Hz is 0.48 samples, which jmax raises to 1.
        const int length = juce::jmax (1, juce::roundToInt (options.noiseSeconds * options.sampleRate));
        input.audio.setSize (stereo, length);
        // The fixed seed makes the same duration and rate give the same samples on every run.
        juce::Random random (noiseSeed);

        for (int i = 0; i < length; ++i)
        {
            // Maps a draw from [0, 1) to [-0.5, 0.5), for example 0.75 to 0.25. One draw serves
            // both channels, so they stay identical.
            const float sample = noiseLevel * (2.0f * random.nextFloat() - 1.0f);
            input.audio.setSample (0, i, sample);
            input.audio.setSample (1, i, sample);
        }

        return input;
    }

    void writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate)
    {
        if (! file.getParentDirectory().isDirectory())
            fail ("output folder does not exist: " + file.getParentDirectory().getFullPathName());

        if (file.isDirectory())
            fail ("output not writable, a folder has that name: " + file.getFullPathName());

        // Written to a temporary sibling and moved into place, so a failure never leaves
        // a partial file under the requested name.
        juce::TemporaryFile temporary (file);
        {
            // The inner scope destroys the stream, flushing and closing the file, before the move
            // below.
            std::unique_ptr<juce::OutputStream> stream = temporary.getFile().createOutputStream();

            if (stream == nullptr)
                fail ("output not writable: " + file.getFullPathName());

            if (! FloatWav::write (*stream, audio, sampleRate))
                fail ("writing the output failed: " + file.getFullPathName());
        }

        if (! temporary.overwriteTargetFileWithTemporary())
            fail ("output not writable: " + file.getFullPathName());
    }
}
