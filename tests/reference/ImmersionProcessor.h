// The engine and stages as they first landed, one sample at a time: the reference the
// product's fast forms must match sample for sample. Built only into the tests.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

namespace reference
{

/** Three-band mid/side widener: splits at 200 Hz and 2 kHz and raises each band's side
    signal by a depth-dependent factor, least in the lows. process() never allocates or locks. */
class ImmersionProcessor
{
public:
    static constexpr float lowSplitHz = 200.0f, highSplitHz = 2000.0f;
    static constexpr float lowBandWidening = 0.3f, midBandWidening = 1.0f, highBandWidening = 1.5f;
    static constexpr float bypassDepth = 0.001f;

    /** Sets the band splits for the sample rate, clears the filters and snaps the depth ramp. */
    void prepare (const juce::dsp::ProcessSpec& spec);
    /** Clears the filters and snaps the depth ramp to its target. */
    void reset();
    /** Widens channels 0 and 1 by depth (clamped to 1). Below 0.001 nothing runs at all:
        filters and ramp stay frozen until the depth comes back. */
    void process (juce::AudioBuffer<float>& buffer, float depth);

    float getCurrentDepth() const noexcept { return depth.getCurrentValue(); }

private:
    using Filter = juce::dsp::IIR::Filter<float>;

    struct FilterPair
    {
        Filter left, right;
    };

    FilterPair lowBandLowPass, splitHighPass, midBandLowPass, highBandHighPass;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> depth { 0.0f };
    bool startAtDepth = true;
    double sampleRate = 44100.0;
};
} // namespace reference
