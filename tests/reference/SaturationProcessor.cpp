// The engine and stages as they first landed, one sample at a time: the reference the
// product's fast forms must match sample for sample. Built only into the tests.
#include "SaturationProcessor.h"
#include "dsp/primitives/PortableMath.h"
#include "dsp/primitives/FilterDesign.h"

#include <cmath>

namespace reference
{

namespace
{
    using Coefficients = juce::dsp::IIR::Coefficients<float>;

    constexpr double rampSeconds = 0.05;
    constexpr float lowShelfHz = 500.0f, highShelfHz = 2000.0f, shelfQ = 0.707f;
    constexpr float lowTiltDb = -12.0f, highTiltDb = 10.0f;

    constexpr float envelopeMemory = 0.98f, envelopeInput = 0.02f;
    constexpr float baseDrive = 0.65f, envelopeDrive = 3.2f, curveGain = 6.0f;
    constexpr float thresholdAtUnityDrive = 0.4f, thresholdPerDrive = 0.035f, minimumThreshold = 0.05f;
    constexpr float clippedShare = 0.9f, envelopeShare = 0.1f, outputScale = 0.85f;
    constexpr float outputLimit = 2.0f;

    float gainFactor (float dB) { return orvant::PortableMath::decibelsToGain (dB, -100.0f); }
}

SaturationProcessor::SaturationProcessor()
{
    // Second-order sets from the start, so later rewrites in place never resize the filters.
    lowShelf.coefficients = new Coefficients (orvant::FilterDesign::lowShelf (sampleRate, lowShelfHz, shelfQ, 1.0f));
    highShelf.coefficients = new Coefficients (orvant::FilterDesign::highShelf (sampleRate, highShelfHz, shelfQ, 1.0f));
}

void SaturationProcessor::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;

    updateTiltEQ();
    lowShelf.prepare (spec);
    highShelf.prepare (spec);
    reset();
}

void SaturationProcessor::reset()
{
    // No envelope, and the next block starts at the drive and output gain it is given.
    smoothedDrive.reset (sampleRate, rampSeconds);
    smoothedOutputGainDb.reset (sampleRate, rampSeconds);
    smoothedDrive.setTargetValue (drive);
    smoothedOutputGainDb.setTargetValue (outputGainDb);
    envelope = 0.0f;
    startAtSettings = true;
    lowShelf.reset();
    highShelf.reset();
}

void SaturationProcessor::setHue (float newHue)
{
    hue = juce::jlimit (0.0f, 1.0f, newHue);
    updateTiltEQ();
}

void SaturationProcessor::updateTiltEQ()
{
    const float t = (hue - 0.5f) * 2.0f;
    *lowShelf.coefficients = orvant::FilterDesign::lowShelf (sampleRate, lowShelfHz, shelfQ, gainFactor (lowTiltDb * t));
    *highShelf.coefficients = orvant::FilterDesign::highShelf (sampleRate, highShelfHz, shelfQ, gainFactor (highTiltDb * t));
}

std::pair<float, float> SaturationProcessor::clipLimits (float d) const noexcept
{
    const float t = (hue - 0.5f) * 2.0f;
    const float threshold = std::max (minimumThreshold, thresholdAtUnityDrive - (d - 1.0f) * thresholdPerDrive);

    // The hue tilts the clipper: brighter gives the negative side more headroom, darker the positive.
    if (t > 0.0f)
        return { threshold, threshold * (1.0f + t) };

    return { threshold * (1.0f - t), threshold };
}

float SaturationProcessor::applySaturation (float x, float d)
{
    // One state value: it holds the envelope, then the smoothed output the next envelope starts from.
    const float e = std::sqrt (envelopeMemory * envelope * envelope + envelopeInput * x * x);
    envelope = e;

    const float k = d * (baseDrive + envelopeDrive * e);
    const float y = x * k * curveGain;

    const auto [positiveLimit, negativeLimit] = clipLimits (d);
    const float z = y > positiveLimit ? positiveLimit : (y < -negativeLimit ? -negativeLimit : y);

    const float o = clippedShare * z + envelopeShare * envelope;
    envelope = o;
    return outputScale * o;
}

void SaturationProcessor::process (juce::AudioBuffer<float>& buffer, float newDrive, float newOutputGainDb)
{
    juce::ScopedNoDenormals noDenormals;

    const int numSamples = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();

    if (numSamples <= 0 || numChannels == 0)
        return;

    smoothedDrive.setTargetValue (newDrive);
    smoothedOutputGainDb.setTargetValue (newOutputGainDb);

    if (std::exchange (startAtSettings, false))
    {
        smoothedDrive.setCurrentAndTargetValue (newDrive);
        smoothedOutputGainDb.setCurrentAndTargetValue (newOutputGainDb);
    }

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* samples = buffer.getWritePointer (ch);

        if (samples == nullptr)
            continue;

        for (int i = 0; i < numSamples; ++i)
        {
            // A non-finite input would poison the envelope and both filters for good.
            const float input = std::isfinite (samples[i]) ? samples[i] : 0.0f;
            const float d = smoothedDrive.getNextValue();
            float v = applySaturation (input, d);
            v = highShelf.processSample (lowShelf.processSample (v));
            v = v * gainFactor (smoothedOutputGainDb.getNextValue());
            samples[i] = std::isfinite (v) ? juce::jlimit (-outputLimit, outputLimit, v) : 0.0f;
        }
    }
}
} // namespace reference
