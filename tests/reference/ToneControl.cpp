// The engine and stages as they first landed, one sample at a time: the reference the
// product's fast forms must match sample for sample. Built only into the tests.
#include <utility>

#include "ToneControl.h"
#include "dsp/primitives/PortableMath.h"
#include "dsp/primitives/FilterDesign.h"

namespace reference
{

namespace
{
    using Coefficients = juce::dsp::IIR::Coefficients<float>;

    constexpr float peakHz = 9500.0f, peakQ = 1.0f, peakGainDb = -1.5f;
    constexpr float shelfQ = 0.707f;
    constexpr double glideSeconds = 0.15;
    constexpr float rebuildThresholdDb = 0.01f;

    constexpr float lowShelfSpanDb = 12.0f;       // ±12 dB below the low corner
    constexpr float darkHighCutDb = 30.0f;        // hue 0 cuts the highs by 30 dB ...
    constexpr float brightHighBoostDb = 10.0f;    // ... hue 1 lifts them by only 10 dB
    constexpr float darkHighShelfHz = 1700.0f, brightHighShelfHz = 4500.0f;

    constexpr float minLowShelfHz = 100.0f, maxLowShelfHz = 1000.0f;
    constexpr float minHighShelfHz = 2000.0f, maxHighShelfHz = 16000.0f;
    constexpr float shelfGainLimitDb = 12.0f;

    /** A second-order identity: passes the signal unchanged but sizes the filter state for the
        shelves that may replace it, so building them later allocates nothing. */
    Coefficients::Ptr makeSecondOrderPassThrough()
    {
        return new Coefficients (std::array<float, 6> { 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f });
    }

    float gainFactor (float dB) { return orvant::PortableMath::decibelsToGain (dB, -100.0f); }
}

ToneControl::ToneControl()
{
    lowShelfLeft.coefficients = lowShelfRight.coefficients = makeSecondOrderPassThrough();
    highShelfLeft.coefficients = highShelfRight.coefficients = makeSecondOrderPassThrough();
}

void ToneControl::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;

    peakLeft.coefficients = peakRight.coefficients
        = orvant::FilterDesign::shared (orvant::FilterDesign::peak (sampleRate, peakHz, peakQ, gainFactor (peakGainDb)));

    for (auto* filter : { &lowShelfLeft, &lowShelfRight, &highShelfLeft, &highShelfRight, &peakLeft, &peakRight })
        filter->prepare (spec);

    lowShelfGainDb.reset (sampleRate, glideSeconds);
    highShelfGainDb.reset (sampleRate, glideSeconds);
    reset();
}

void ToneControl::reset()
{
    for (auto* filter : { &lowShelfLeft, &lowShelfRight, &highShelfLeft, &highShelfRight, &peakLeft, &peakRight })
        filter->reset();

    // As a stage just made starts: the shelves flat until the first block takes the hue's gains.
    lowShelfGain = highShelfGain = 0.0f;
    *lowShelfLeft.coefficients = std::array<float, 6> { 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f };
    *highShelfLeft.coefficients = std::array<float, 6> { 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f };
    shelvesBuilt = false;
    startAtTargets = true;
}

void ToneControl::setHue (float hue)
{
    const float t = (juce::jlimit (0.0f, 1.0f, hue) - 0.5f) * 2.0f;
    lowShelfGainDb.setTargetValue (-lowShelfSpanDb * t);

    if (t < 0.0f)
    {
        highShelfGainDb.setTargetValue (darkHighCutDb * t);
        highShelfFreq = darkHighShelfHz;
    }
    else
    {
        highShelfGainDb.setTargetValue (brightHighBoostDb * t);
        highShelfFreq = brightHighShelfHz;
    }
}

void ToneControl::setLowShelfFreq (float hz) { lowShelfFreq = juce::jlimit (minLowShelfHz, maxLowShelfHz, hz); }
void ToneControl::setLowShelfGain (float dB) { lowShelfGain = juce::jlimit (-shelfGainLimitDb, shelfGainLimitDb, dB); }
void ToneControl::setHighShelfFreq (float hz) { highShelfFreq = juce::jlimit (minHighShelfHz, maxHighShelfHz, hz); }
void ToneControl::setHighShelfGain (float dB) { highShelfGain = juce::jlimit (-shelfGainLimitDb, shelfGainLimitDb, dB); }

void ToneControl::updateFilters()
{
    if (std::exchange (startAtTargets, false))
    {
        lowShelfGainDb.setCurrentAndTargetValue (lowShelfGainDb.getTargetValue());
        highShelfGainDb.setCurrentAndTargetValue (highShelfGainDb.getTargetValue());
    }

    const float lowDb = lowShelfGainDb.getNextValue();
    const float highDb = highShelfGainDb.getNextValue();

    if (std::abs (lowDb - lowShelfGain) < rebuildThresholdDb && std::abs (highDb - highShelfGain) < rebuildThresholdDb)
        return;

    lowShelfGain = lowDb;
    highShelfGain = highDb;
    buildShelves();
}

void ToneControl::buildShelves()
{
    // Written into the shared sets in place: no allocation, and the filters keep their state.
    *lowShelfLeft.coefficients = orvant::FilterDesign::lowShelf (sampleRate, lowShelfFreq, shelfQ, gainFactor (lowShelfGain));
    *highShelfLeft.coefficients = orvant::FilterDesign::highShelf (sampleRate, highShelfFreq, shelfQ, gainFactor (highShelfGain));
    shelvesBuilt = true;
}

void ToneControl::process (juce::AudioBuffer<float>& buffer)
{
    juce::ScopedNoDenormals noDenormals;

    if (buffer.getNumChannels() < 2)
        return;

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        if (i % updateInterval == 0)
            updateFilters();

        left[i] = peakLeft.processSample (highShelfLeft.processSample (lowShelfLeft.processSample (left[i])));
        right[i] = peakRight.processSample (highShelfRight.processSample (lowShelfRight.processSample (right[i])));
    }
}
} // namespace reference
