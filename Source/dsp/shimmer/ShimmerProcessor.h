#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include "dsp/primitives/Biquad.h"
#include "dsp/primitives/BiquadPipeline.h"
#include "dsp/primitives/DelayRing.h"
#include "dsp/vectors/WideKernels.h"
#include "dsp/vectors/WideVectors.h"

#include <array>
#include <tuple>
#include <vector>

namespace orvant
{

/** Shimmer layer of "Cathedral": replaces the block with octave-up partials (full-wave
    rectification) and two read voices playing the recent input at half and quarter speed,
    band-limited, lightly diffused, narrowed, mirrored and smeared by an allpass chain.
    process() never allocates or locks. */
class ShimmerProcessor
{
public:
    static constexpr int ringLength = 4096;
    static constexpr int numVoices = 4; // voice 1 L, voice 1 R, voice 2 L, voice 2 R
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
    using Coefficients = juce::dsp::IIR::Coefficients<float>;

    void placeVoices();
    /** Every voice's read positions over samples from..numSamples - 1, and where each goes on from. */
    void advanceVoices (int from, int numSamples);
    /** The voice's reads at its positions over samples from..numSamples - 1, added to its output. */
    void renderVoice (int voice, int from, int numSamples);
    /** Voices 1 and 2 read the left channel of the ring, their right-hand twins the right. */
    static int ringChannelOf (int voice) noexcept { return voice % 2; }
#if ORVANT_SSE_KERNELS
    /** The four voices' positions a sample on, wrapped into the ring as the plain form wraps them.
        Both wraps are worked out side by side and one chosen, so a sample's move waits on one
        addition and one comparison rather than on a chain of each. */
    static __m128 moveVoicesOn (__m128 at, __m128 increments) noexcept
    {
        const __m128 length = _mm_set1_ps (static_cast<float> (ringLength));
        const __m128 moved = _mm_add_ps (at, increments);                                                              // moved = at + increment
        const __m128 over = _mm_cmpge_ps (moved, length), below = _mm_cmplt_ps (moved, _mm_setzero_ps());              // moved >= length, moved < 0
        const __m128 wrapped = _mm_or_ps (_mm_and_ps (over, _mm_sub_ps (moved, length)), _mm_andnot_ps (over, moved)); // moved >= length ? moved - length : moved
        return _mm_or_ps (_mm_and_ps (below, _mm_add_ps (moved, length)), _mm_andnot_ps (below, wrapped));             // moved < 0 ? moved + length : wrapped
    }
#endif
#if ORVANT_AVX2_KERNELS
    /** advanceVoices and every voice's renderVoice in one loop, over whole groups of eight samples
        (ShimmerVoicesAvx2.cpp); returns how many samples it did. */
    int advanceAndRenderVoicesWide (int numSamples) noexcept;
#endif
    float grainWindow (int phase) const noexcept;
    /** The input's band written into the ring; the octave band stays in the pipeline's steps. */
    void bandLimitInput (const float* left, const float* right, int numSamples);
    /** The octave partials and the voices, filtered and summed, through the output's shape, into the block. */
    void mixSources (float* leftOut, float* rightOut, int numSamples);
#if ORVANT_SSE_KERNELS && JUCE_USE_SIMD
    void mixSourcesInRegisters (float* leftOut, float* rightOut, int numSamples);
#endif
#if ORVANT_AVX2_KERNELS && JUCE_USE_SIMD
    /** mixSourcesInRegisters' operations and the output's shape, the filters run as one pipeline (ShimmerSourcesAvx2.cpp). */
    void mixSourcesPipelined (float* leftOut, float* rightOut, int numSamples);
#endif
    /** The diffusion taps and the width, in place. */
    void diffuseAndNarrow (float* leftInOut, float* rightInOut, int numSamples);
    /** The allpass chain, in place. */
    void smear (float* leftInOut, float* rightInOut, int numSamples);
    /** Runs a chain of filters over the block; its last stage's outputs go to outLeft and outRight. */
    void runChain (BiquadPipeline& chain, size_t lastStage, const float* left, const float* right,
                   float* outLeft, float* outRight, int numSamples);
    void resetFilters() noexcept;

    // Filters in series run as pipelines, left and right side by side (see BiquadPipeline): the
    // input's band then the octave band (high-pass, low-pass, high-pass, low-pass); the output's
    // shape (low-pass, notch); the allpass chain.
    static constexpr BiquadPipeline::Layout fourStages { 2, 4, { 0, 0, 0, 1, 2, 3, 4, 5 } };
    BiquadPipeline inputAndOctaveBand { fourStages };
    static constexpr size_t inputStage = 1, octaveStage = 3; // sample i's outputs in steps i + stage
    float octaveBand (size_t i, size_t channel) const noexcept { return chainSteps[i + octaveStage][2 * octaveStage + channel]; }
#if ORVANT_SSE_KERNELS
    /** Both channels of octaveBand in a register's two lowest lanes: they lie side by side in the row, one load. */
    __m128 octaveBandPair (size_t i) const noexcept
    {
        return _mm_castpd_ps (_mm_load_sd (reinterpret_cast<const double*> (&chainSteps[i + octaveStage][2 * octaveStage])));
    }
#endif
    BiquadPipeline outputShape { { 2, 2, { 0, 0, 0, 1, 0, 0, 0, 0 } } };
    BiquadPipeline allpassChain { fourStages };
    static_assert (numAllpasses == 4, "the allpass chain fills a pipeline");
    std::vector<BiquadPipeline::Step> chainSteps;
    // The sources' filters of a sample period, side by side where they do not wait for one
    // another: voice lanes on the right.
    enum Lane : size_t
    {
        leftLane,
        rightLane,
        voice2Left,
        voice2Right
    };
    static constexpr float octave1Gain = 0.2f, octave2Gain = 0.12f, voice1Gain = 0.35f, voice2Gain = 0.35f;
    BiquadLanes voiceLowPass;                 // 1 kHz, fed voice 1 and then voice 2 in each sample period
    BiquadLanes voiceDcBlocks;                // voice 1 | voice 2
    BiquadLanes rectifier1DcAndVoice2LowPass; // the first partial's DC block | voice 2's low-pass
    BiquadLanes rectifier2Dc;
    BiquadLanes octaveSmoothing1, octaveSmoothing2;
    juce::AudioBuffer<float> ringBuffer;
    int writePosition = 0;
    std::array<float, numVoices> readPosition {};
    std::array<juce::HeapBlock<float>, numVoices> voiceOutput;
    std::array<juce::HeapBlock<float>, numVoices> voicePositions; // each voice's read positions over the block
#if ORVANT_AVX2_KERNELS
    bool wideKernels = WideKernels::inUse();
#endif
    size_t voiceBlockSize = 0;
    int grainSize = 1536;
    std::array<float, ringLength> windowAtDistance {}; // a voice's grain window by its distance behind the write point
    int fadeLength = 512;
    float voice1Increment = 0.5f;
    float voice2Increment = 0.25f;
    float stereoWidth = 0.9f;
    DelayRing diffusionRing; // the diffusion's feed, read at every tap
    std::array<DelayRing::Tap, numDiffusionTaps> diffusionTaps {};
    DelayRing::Tap shortestDiffusionTap;
    std::array<float, numDiffusionTaps> diffusionDelayMs { 3.0f, 7.0f, 11.0f, 19.0f };
    std::array<float, numDiffusionTaps> diffusionGains { 0.5f, 0.35f, 0.25f, 0.15f };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> level { 0.0f };
    bool startAtLevel = true;
    bool dormant = true; // nothing has sounded since the last reset
    double sampleRate = 44100.0;
};

} // namespace orvant
