// The chain's routing as it first landed in the processor, on the reference stages: the whole
// chain the product's fast forms must match sample for sample. Built only into the tests.
#pragma once

#include "dsp/SignalChain.h"

#include "FDNReverb.h"
#include "ImmersionProcessor.h"
#include "SaturationProcessor.h"
#include "ShimmerProcessor.h"
#include "ToneControl.h"

namespace reference
{

/** The product's SignalChain, one sample at a time through the reference stages. */
class SignalChain
{
public:
    using Controls = ::SignalChain::Controls;
    static constexpr int numStyles = ::SignalChain::numStyles;
    static constexpr int cathedralStyle = ::SignalChain::cathedralStyle;
    static constexpr int infernoStyle = ::SignalChain::infernoStyle;
    static constexpr const auto& styleSettings = ::SignalChain::styleSettings;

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

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> mixSmoother { 1.0f };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> hueSmoother { 0.5f };
};

} // namespace reference
