/*
 * Makes audio buffers with known content, feeds a signal through a callback block by block, and
 * checks or compares the results. The generators return a new buffer with all channels filled.
 * processInBlocks() works in place, so a test that needs the input afterwards must copy it first.
 */
#include "TestSignals.h"

#include "dsp/primitives/ExactlyEqual.h"

#include <cmath>

namespace TestSignals
{
    juce::AudioBuffer<float> impulse (int numChannels, int numSamples, float amplitude)
    {
        juce::AudioBuffer<float> buffer (numChannels, numSamples);
        buffer.clear();

        // Needs at least one sample per channel.
        for (int ch = 0; ch < numChannels; ++ch)
            buffer.setSample (ch, 0, amplitude);

        return buffer;
    }

    juce::AudioBuffer<float> noise (int numChannels, int numSamples, float amplitude, juce::int64 seed)
    {
        juce::AudioBuffer<float> buffer (numChannels, numSamples);
        juce::Random random (seed);

        // One generator runs through the channels in turn, so they differ from each other, yet the
        // same seed and sizes repeat the same noise. nextFloat() lies in [0, 1): 0.75 at amplitude
        // 0.5 becomes 0.25.
        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < numSamples; ++i)
                buffer.setSample (ch, i, amplitude * (2.0f * random.nextFloat() - 1.0f));

        return buffer;
    }

    juce::AudioBuffer<float> sine (int numChannels, int numSamples, double frequency, double sampleRate, float amplitude)
    {
        juce::AudioBuffer<float> buffer (numChannels, numSamples);

        // The phase comes from the sample index in double, so no error builds up over long
        // buffers. At 12000 Hz and a rate of 48000, sample 1 is a quarter turn in and equals the
        // amplitude.
        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < numSamples; ++i)
                buffer.setSample (ch, i, amplitude * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate)));

        return buffer;
    }

    juce::AudioBuffer<float> constant (int numChannels, int numSamples, float value)
    {
        juce::AudioBuffer<float> buffer (numChannels, numSamples);

        for (int ch = 0; ch < numChannels; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), value, numSamples);

        return buffer;
    }

    void processInBlocks (juce::AudioBuffer<float>& signal, int blockSize,
                          const std::function<void (juce::AudioBuffer<float>&)>& process)
    {
        // blockSize must be positive, or start never advances. 1000 samples in blocks of 512 give
        // 512, then 488.
        for (int start = 0; start < signal.getNumSamples(); start += blockSize)
        {
            const int length = juce::jmin (blockSize, signal.getNumSamples() - start);
            // Refers to the signal's own memory, so whatever process writes lands in the signal.
            juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), signal.getNumChannels(), start, length);
            process (block);
        }
    }

    // A buffer without samples counts as finite.
    bool allFinite (const juce::AudioBuffer<float>& buffer)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (! std::isfinite (buffer.getSample (ch, i)))
                    return false;

        return true;
    }

    float maxAbsDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channel)
    {
        float result = 0.0f;
        // Compares just the length both share; with no samples the result is 0.
        const int n = juce::jmin (a.getNumSamples(), b.getNumSamples());

        for (int i = 0; i < n; ++i)
            result = juce::jmax (result, std::abs (a.getSample (channel, i) - b.getSample (channel, i)));

        return result;
    }

    bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        // Different shapes are never identical, and this keeps the loop below within both buffers.
        if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
            return false;

        for (int ch = 0; ch < a.getNumChannels(); ++ch)
            for (int i = 0; i < a.getNumSamples(); ++i)
                if (! orvant::exactlyEqual (a.getSample (ch, i), b.getSample (ch, i)))
                    return false;

        return true;
    }
}
