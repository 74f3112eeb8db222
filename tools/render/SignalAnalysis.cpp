/*
 * Measures the level and decay of a buffer without changing it. Both decay measurements build the
 * same backward energy curve in dB and look for the first sample at or below a level; their
 * results are sample distances divided by the rate, which must therefore be the buffer's own and
 * not zero.
 */
#include "SignalAnalysis.h"

#include <cmath>
#include <vector>

namespace
{
    // Summing from the end gives each index the energy still to come, so the curve never rises.
    // One channel holding 1 and 0.5 has energies 1.25 and 0.25, giving 0 dB and about -7 dB.
    std::vector<double> energyDecayCurveDb (const juce::AudioBuffer<float>& buffer)
    {
        const int numSamples = buffer.getNumSamples();
        std::vector<double> curve (static_cast<size_t> (numSamples), 0.0);
        double remaining = 0.0;

        for (int i = numSamples - 1; i >= 0; --i)
        {
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            {
                const double x = buffer.getSample (ch, i);
                remaining += x * x;
            }

            curve[static_cast<size_t> (i)] = remaining;
        }

        const double total = numSamples > 0 ? curve.front() : 0.0;

        // The -1000 stands in where the logarithm of zero would be needed, and lies below the
        // levels searched for.
        for (auto& value : curve)
            value = (total > 0.0 && value > 0.0) ? 10.0 * std::log10 (value / total) : -1000.0;

        return curve;
    }

    std::optional<size_t> firstIndexBelow (const std::vector<double>& curveDb, double levelDb)
    {
        for (size_t i = 0; i < curveDb.size(); ++i)
            if (curveDb[i] <= levelDb)
                return i;

        return std::nullopt;
    }
}

namespace SignalAnalysis
{
    float peak (const juce::AudioBuffer<float>& buffer)
    {
        float result = 0.0f;

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            result = juce::jmax (result, buffer.getMagnitude (ch, 0, buffer.getNumSamples()));

        return result;
    }

    float rms (const juce::AudioBuffer<float>& buffer)
    {
        const auto count = static_cast<double> (buffer.getNumChannels()) * buffer.getNumSamples();

        if (count <= 0.0)
            return 0.0f;

        double sum = 0.0;

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                sum += static_cast<double> (buffer.getSample (ch, i)) * buffer.getSample (ch, i);

        return static_cast<float> (std::sqrt (sum / count));
    }

    std::optional<double> decayTimeToMinus60dB (const juce::AudioBuffer<float>& buffer, double sampleRate)
    {
        const auto curve = energyDecayCurveDb (buffer);

        if (auto index = firstIndexBelow (curve, -60.0))
            return static_cast<double> (*index) / sampleRate;

        return std::nullopt;
    }

    std::optional<double> rt60FromT30 (const juce::AudioBuffer<float>& buffer, double sampleRate)
    {
        const auto curve = energyDecayCurveDb (buffer);
        const auto start = firstIndexBelow (curve, -5.0);
        const auto end = firstIndexBelow (curve, -35.0);

        // A silent buffer puts both crossings at index 0, which gives no slope to measure.
        if (! start || ! end || *end <= *start)
            return std::nullopt;

        // The fall spans 30 dB, so doubling extends it to 60: 48000 samples at 48000 Hz give 2 s.
        return 2.0 * static_cast<double> (*end - *start) / sampleRate;
    }
}
