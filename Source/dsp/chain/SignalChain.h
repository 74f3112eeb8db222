#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include "dsp/reverb/FDNReverb.h"
#include "dsp/immersion/ImmersionProcessor.h"
#include "dsp/saturation/SaturationProcessor.h"
#include "dsp/shimmer/ShimmerProcessor.h"
#include "dsp/tone/ToneControl.h"
#include "core/Styles.h"

namespace orvant
{

/** The reverb as the user hears it: per style, which stages run in which order, what each hands
    the next, the style's output gain and the blend with the dry signal. process() never
    allocates for blocks up to the prepared size. */
class SignalChain
{
public:
    /** One block's control values, as the parameters hold them. */
    struct Controls
    {
        int style = Styles::cathedral;
        float depth = 0.0f, hue = 0.5f, expanse = 1.0f, mix = 1.0f, drive = 7.2f;
    };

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

    /** Whether a block's samples are loud enough to call the plug-in active. */
    static bool isAudible (const float* samples, int numSamples) noexcept;

private:
    void changeStyle (int style);
    void handOnSettings (const Controls& controls);
    void runShimmerLayer (juce::AudioBuffer<float>& buffer, int numSamples);
    /** The style's output gain on the wet signal, then the dry and wet blended by the mix. */
    void applyGainAndBlend (juce::AudioBuffer<float>& buffer, int numSamples, float gain);

    FDNReverb reverb;
    ShimmerProcessor shimmer;
    ToneControl toneControl;
    ImmersionProcessor immersion;
    SaturationProcessor saturation;

    juce::AudioBuffer<float> dryBuffer;
    juce::AudioBuffer<float> shimmerBuffer;
    int preparedBlockSize = 0;

    int currentStyle = Styles::cathedral;
    float lastDecayTime = -1.0f;
    float lastToneHue = -1.0f;
    float lastSaturationHue = -1.0f;
    bool toneShelvesInitialised = false;

    void restartGlides() noexcept;

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> mixSmoother { 1.0f };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> hueSmoother { 0.5f };
    bool startAtSettings = true; // the next block takes its mix and hue at once
};

} // namespace orvant
