#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include "dsp/primitives/BiquadPipeline.h"

namespace orvant
{

class ToneControl;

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
    /** tone.process() and then process(), the two stages' filters run as one pipeline. */
    void processAfter (ToneControl& tone, juce::AudioBuffer<float>& buffer, float depth);

    float getCurrentDepth() const noexcept { return depth.getCurrentValue(); }

private:
    /** The filters run sample by sample over a piece of at most this many samples, then the
        widening runs over the whole piece at once. */
    static constexpr int pieceSamples = 256;

    /** Takes the block's depth; false where the block is left as it is. */
    bool startBlock (const juce::AudioBuffer<float>& buffer, float newDepth) noexcept;
    void splitIntoBands (const float* left, const float* right, int count) noexcept;
    void widenBands (float* left, float* right, int count) const noexcept;

    // The four filters that take the input (low-band low-pass and split high-pass, left and
    // right) run side by side, then the four that take the split's high side, one sample behind.
    enum Lane : size_t
    {
        lowLeft,
        lowRight,
        upperLeft,
        upperRight
    };
    static constexpr size_t bandLanes = 4; // the second stage's lanes follow the first's
    BiquadPipeline filters { { 4, 2, { 0, 0, 0, 0, upperLeft, upperRight, upperLeft, upperRight } } };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> depth { 0.0f };
    bool startAtDepth = true;

    // A piece's filter outputs and depths: sample i's split in step i, its bands in step i + 1.
    // After the tone, a piece is one of its runs.
    std::array<BiquadPipeline::Step, pieceSamples + 1> steps {};
    std::array<float, pieceSamples> depths {};
    double sampleRate = 44100.0;
};

} // namespace orvant
