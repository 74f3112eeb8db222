#include <utility>

#include "ToneControl.h"
#include "dsp/primitives/PortableMath.h"
#include "dsp/primitives/FilterDesign.h"

namespace orvant
{

namespace
{
    using Coefficients = juce::dsp::IIR::Coefficients<float>;

    constexpr float peakHz = 9500.0f, peakQ = 1.0f, peakGainDb = -1.5f;
    constexpr float shelfQ = 0.707f;
    constexpr double glideSeconds = 0.15;
    constexpr float rebuildThresholdDb = 0.01f;

    constexpr float lowShelfSpanDb = 12.0f;    // ±12 dB below the low corner
    constexpr float darkHighCutDb = 30.0f;     // hue 0 cuts the highs by 30 dB ...
    constexpr float brightHighBoostDb = 10.0f; // ... hue 1 lifts them by only 10 dB
    constexpr float darkHighShelfHz = 1700.0f, brightHighShelfHz = 4500.0f;

    constexpr float minLowShelfHz = 100.0f, maxLowShelfHz = 1000.0f;
    constexpr float minHighShelfHz = 2000.0f, maxHighShelfHz = 16000.0f;
    constexpr float shelfGainLimitDb = 12.0f;
    constexpr float flatDb = 0.0f;
    constexpr std::array<float, 6> passThrough { 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f };

    /** A second-order identity: passes the signal unchanged but sizes the filter state for the
        shelves that may replace it, so building them later allocates nothing. */
    Coefficients::Ptr makeSecondOrderPassThrough()
    {
        return new Coefficients (passThrough);
    }

    float gainFactor (float dB) { return PortableMath::decibelsToGain (dB, -100.0f); }
}

ToneControl::ToneControl()
    : lowShelfCoefficients (makeSecondOrderPassThrough()),
      highShelfCoefficients (makeSecondOrderPassThrough()),
      peakCoefficients (makeSecondOrderPassThrough())
{
    useCoefficients();
}

void ToneControl::useCoefficients() noexcept
{
    for (auto lane : { lowLeft, lowRight })
        filters.setCoefficients (lane, *lowShelfCoefficients);

    for (auto lane : { highLeft, highRight })
        filters.setCoefficients (lane, *highShelfCoefficients);

    for (auto lane : { peakLeft, peakRight })
        filters.setCoefficients (lane, *peakCoefficients);
}

void ToneControl::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;

    peakCoefficients = FilterDesign::shared (FilterDesign::peak (sampleRate, peakHz, peakQ, gainFactor (peakGainDb)));

    lowShelfGainDb.reset (sampleRate, glideSeconds);
    highShelfGainDb.reset (sampleRate, glideSeconds);
    reset();
}

void ToneControl::reset()
{
    filters.reset();
    restart();
}

void ToneControl::restart() noexcept
{
    // As a stage just made starts, whatever the last run left: the shelves flat until the first
    // block, which starts at the gains the hue asks for then (no glide from before, so a render
    // is the same at any block size).
    lowShelfGain = highShelfGain = flatDb;
    *lowShelfCoefficients = passThrough;
    *highShelfCoefficients = passThrough;
    shelvesBuilt = false;
    useCoefficients();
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
        for (auto* gain : { &lowShelfGainDb, &highShelfGainDb })
            gain->setCurrentAndTargetValue (gain->getTargetValue());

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
    // Written into the sets in place: no allocation, and the filters keep their state.
    *lowShelfCoefficients = FilterDesign::lowShelf (sampleRate, lowShelfFreq, shelfQ, gainFactor (lowShelfGain));
    *highShelfCoefficients = FilterDesign::highShelf (sampleRate, highShelfFreq, shelfQ, gainFactor (highShelfGain));
    shelvesBuilt = true;
    useCoefficients();
}

ORVANT_WIDE_VECTORS void ToneControl::process (juce::AudioBuffer<float>& buffer)
{
    if (buffer.getNumChannels() < 2)
        return;

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);

    forEachRun (buffer.getNumSamples(), [&] (int start, int count) {
        filters.process (left + start, right + start, count, steps.data());

        filters.takeStage (steps.data(), peakStage, left + start, right + start, count);
    });
}

} // namespace orvant
