// The engine and stages as they first landed, one sample at a time: the reference the
// product's fast forms must match sample for sample. Built only into the tests.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <tuple>

namespace reference
{

/** Shimmer layer of "Cathedral": replaces the block with octave-up partials (full-wave
    rectification) and two read voices playing the recent input at half and quarter speed,
    band-limited, lightly diffused, narrowed, mirrored and smeared by an allpass chain.
    process() never allocates or locks. */
class ShimmerProcessor
{
public:
    static constexpr int ringLength = 4096;
    static constexpr int numVoices = 4;   // voice 1 L, voice 1 R, voice 2 L, voice 2 R
    static constexpr int numDiffusionTaps = 4;
    static constexpr int numAllpasses = 4;

    /** Allocates everything for the sample rate and maximum block size and places the voices. */
    void prepare (const juce::dsp::ProcessSpec& spec);
    /** Clears all signal memory and puts the voices back; keeps the allocation. */
    void reset();
    /** Replaces channels 0 and 1 with the layer made from them. amount (clamped to 0..1) is the
        level; the block must not be longer than the prepared maximum (a longer one is left alone). */
    void process (juce::AudioBuffer<float>& buffer, float amount);

    // Inspection, for tests and diagnostics.
    float getReadPosition (int voice) const noexcept { return readPosition[static_cast<size_t> (voice)]; }
    int getWritePosition() const noexcept { return writePosition; }
    float getRingSample (int channel, int index) const noexcept { return ringBuffer.getSample (channel, index); }
    /** The mid/side narrowing and mirroring of the final stage, on one frame. */
    std::pair<float, float> applyWidth (float left, float right) const noexcept;

private:
    using Filter = juce::dsp::IIR::Filter<float>;
    using Coefficients = juce::dsp::IIR::Coefficients<float>;

    void placeVoices();
    void renderVoice (int voice, int ringChannel, float increment, int numSamples);
    float grainWindow (int phase) const noexcept;
    void renderSample (float& left, float& right, int index);

    std::array<Filter, 2> inputHighPass, inputLowPass, octaveBandHighPass, octaveBandLowPass;
    std::array<Filter, 4> octaveSmoothing;   // stage 1 L, stage 1 R, stage 2 L, stage 2 R
    std::array<Filter, 4> rectifierDcBlock;  // stage 1 L, stage 1 R, stage 2 L, stage 2 R
    std::array<Filter, numVoices> voiceDcBlock;
    juce::AudioBuffer<float> ringBuffer;
    juce::AudioBuffer<float> scratchBuffer;
    int writePosition = 0;
    std::array<float, numVoices> readPosition {};
    std::array<juce::HeapBlock<float>, numVoices> voiceOutput;
    size_t voiceBlockSize = 0;
    int grainSize = 1536;
    int fadeLength = 512;
    float voice1Increment = 0.5f;
    float voice2Increment = 0.25f;
    float stereoWidth = 0.9f;
    std::array<Filter, 2> outputLowPass, voice2LowPass, outputNotch, voiceLowPass;
    std::array<Filter, numAllpasses> allpassLeft, allpassRight;
    std::array<juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear>, numDiffusionTaps> diffusionDelays;
    std::array<float, numDiffusionTaps> diffusionDelaySamples {};
    std::array<float, numDiffusionTaps> diffusionDelayMs { 3.0f, 7.0f, 11.0f, 19.0f };
    std::array<float, numDiffusionTaps> diffusionGains { 0.5f, 0.35f, 0.25f, 0.15f };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> level { 0.0f };
    bool startAtLevel = true;
    bool dormant = true;   // nothing has sounded since the last reset
    double sampleRate = 44100.0;
};
} // namespace reference
