// The chain's routing as it first landed in the processor, on the reference stages: the whole
// chain the product's fast forms must match sample for sample. Built only into the tests.
#pragma once

#include "dsp/chain/SignalChain.h"

#include "FDNReverb.h"
#include "ImmersionProcessor.h"
#include "SaturationProcessor.h"
#include "ShimmerProcessor.h"
#include "ToneControl.h"

#include <array>

namespace reference
{

/** The product's SignalChain, one sample at a time through the reference stages. */
class SignalChain
{
public:
    using Controls = orvant::SignalChain::Controls;

    // The styles' settings written out here again rather than read from the product's table, so
    // that a wrong damping, width or output gain there shows as a difference from this chain.
    struct StyleSettings
    {
        float damping, stereoWidth, outputGain;
    };

    static constexpr int numStyles = 3;
    static constexpr int cathedralStyle = 1;
    static constexpr int infernoStyle = 2;
    static constexpr std::array<StyleSettings, numStyles> styleSettings {{
        { 0.095f, 1.3f, 1.4f },     // Canyon
        { 0.095f, 0.9f, 1.6f },     // Cathedral
        { 0.08f,  1.0f, 0.794f },   // Inferno
    }};

    /** Seconds of decay for an Expanse value: 5 s to 30 s, linearly. */
    static float decaySecondsForExpanse (float expanse) noexcept { return 5.0f + 25.0f * expanse; }

    /** Sizes every stage and buffer (allocates) and makes style the current one, so that
        the next block hands every setting on again. */
    void prepare (const juce::dsp::ProcessSpec& spec, int style);
    /** Clears the stages' signal memory. */
    void reset();
    /** The style's damping and width on the engine, with a pre-delay in milliseconds. */
    void applyStyleSettings (int style, float preDelayMs);
    /** Runs the style's chain on a buffer of two or more channels; channels 0 and 1 end as the
        blend of the wet signal and the dry input. */
    void process (juce::AudioBuffer<float>& buffer, const Controls& controls);

private:
    void changeStyle (int style);
    void handOnSettings (const Controls& controls);
    void runShimmerLayer (juce::AudioBuffer<float>& buffer, int numSamples);
    void blendDryAndWet (juce::AudioBuffer<float>& buffer, int numSamples);

    FDNReverb reverb;
    ShimmerProcessor shimmer;
    ToneControl toneControl;
    ImmersionProcessor immersion;
    SaturationProcessor saturation;

    juce::AudioBuffer<float> dryBuffer;
    juce::AudioBuffer<float> shimmerBuffer;
    int preparedBlockSize = 0;

    int currentStyle = cathedralStyle;
    float lastDecayTime = -1.0f;
    float lastToneHue = -1.0f;
    float lastSaturationHue = -1.0f;
    bool toneShelvesInitialised = false;

    void restartGlides() noexcept;

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> mixSmoother { 1.0f };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> hueSmoother { 0.5f };
    bool startAtSettings = true;   // the next block takes its mix and hue at once
};

} // namespace reference
