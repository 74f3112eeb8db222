#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include "dsp/primitives/BiquadPipeline.h"

namespace orvant
{

/** Hue-controlled tilt of the wet signal for "Canyon" and "Cathedral": a low and a high shelf
    moving in opposite directions plus a fixed gentle cut at 9.5 kHz. Gains glide, and the
    shelves are rebuilt at most once every 32 samples. process() never allocates or locks. */
class ToneControl
{
public:
    static constexpr int updateInterval = 32;

    ToneControl();

    /** Clears the filters and snaps the gain glides; shelves already built are rebuilt for the new rate. */
    void prepare (const juce::dsp::ProcessSpec& spec);
    /** Clears the six filters' state; glides and settings stay. */
    void reset();
    /** Filters channels 0 and 1 in place; a buffer with fewer channels is left alone. */
    void process (juce::AudioBuffer<float>& buffer);

    /** Filters left and right straight into next's pipeline (BiquadPipeline::processInSeries), run
        by run: next's rows for a run's samples go to nextSteps, and then afterRun (start, count)
        takes them. Nothing is written to left and right here. */
    template <typename AfterRun>
    void processInto (BiquadPipeline& next, BiquadPipeline::Step* nextSteps, const float* left, const float* right,
                      int numSamples, AfterRun&& afterRun)
    {
        forEachRun (numSamples, [&] (int start, int count) {
            BiquadPipeline::processInSeries (filters, next, left + start, right + start, count, steps.data(), nextSteps);
            afterRun (start, count);
        });
    }

    /** 0 darkens, 0.5 is neutral, 1 brightens; clamped to 0..1. */
    void setHue (float hue);
    void setLowShelfFreq (float hz);
    void setLowShelfGain (float dB);
    void setHighShelfFreq (float hz);
    void setHighShelfGain (float dB);

    // Inspection, for tests and diagnostics.
    float getLowShelfTargetDb() const noexcept { return lowShelfGainDb.getTargetValue(); }
    float getHighShelfTargetDb() const noexcept { return highShelfGainDb.getTargetValue(); }
    float getLowShelfAppliedDb() const noexcept { return lowShelfGain; }
    float getHighShelfAppliedDb() const noexcept { return highShelfGain; }
    float getLowShelfFreq() const noexcept { return lowShelfFreq; }
    float getHighShelfFreq() const noexcept { return highShelfFreq; }
    bool haveShelvesBeenBuilt() const noexcept { return shelvesBuilt; }
    /** The coefficients the high shelf runs with now (b0, b1, b2, a1, a2). */
    const juce::dsp::IIR::Coefficients<float>& getHighShelfCoefficients() const noexcept { return *highShelfCoefficients; }

private:
    using Coefficients = juce::dsp::IIR::Coefficients<float>;

    /** The shelves may be rebuilt every updateInterval samples: the filters run in runs between. */
    template <typename Run>
    void forEachRun (int numSamples, Run&& run)
    {
        juce::ScopedNoDenormals noDenormals;

        for (int start = 0; start < numSamples; start += updateInterval)
        {
            updateFilters();
            run (start, juce::jmin (updateInterval, numSamples - start));
        }
    }

    void updateFilters();
    void buildShelves();
    void restart() noexcept;
    /** Hands the designed sets to the filters that run them. */
    void useCoefficients() noexcept;

    // Designed with the framework, in place (no allocation once made); run by the pipeline.
    Coefficients::Ptr lowShelfCoefficients, highShelfCoefficients, peakCoefficients;
    // The low shelf, the high shelf and the peak in series, left and right side by side.
    enum Lane : size_t
    {
        lowLeft,
        lowRight,
        highLeft,
        highRight,
        peakLeft,
        peakRight
    };
    static constexpr size_t peakStage = 2;
    BiquadPipeline filters { { 2, 3, { 0, 0, lowLeft, lowRight, highLeft, highRight, 0, 0 } } };
    std::array<BiquadPipeline::Step, updateInterval + peakStage> steps {};
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> lowShelfGainDb { 0.0f };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> highShelfGainDb { 0.0f };
    float lowShelfFreq = 250.0f;
    float lowShelfGain = 0.0f;
    float highShelfFreq = 8000.0f;
    float highShelfGain = 0.0f;
    double sampleRate = 44100.0;
    bool shelvesBuilt = false;
    bool startAtTargets = true; // the first block after a reset takes the hue's gains at once
};

} // namespace orvant
