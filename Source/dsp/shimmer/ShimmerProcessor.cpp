#include "ShimmerProcessor.h"
#include "dsp/primitives/FilterDesign.h"
#include "dsp/primitives/ExactlyEqual.h"

#include <algorithm>
#include <cmath>

namespace orvant
{

namespace
{
    bool isSilent (const float* samples, int count) noexcept
    {
        return std::all_of (samples, samples + count, [] (float s) { return exactlyEqual (s, 0.0f); });
    }

    using Coefficients = juce::dsp::IIR::Coefficients<float>;

    constexpr float inputHighPassHz = 100.0f, inputLowPassHz = 12000.0f;
    constexpr float octaveBandLowHz = 250.0f, octaveBandHighHz = 8000.0f, octaveSmoothingHz = 5000.0f;
    constexpr float dcBlockHz = 20.0f;
    constexpr float outputLowPassHz = 6000.0f, notchHz = 2500.0f, notchQ = 2.0f, voiceLowPassHz = 1000.0f;
    constexpr std::array<float, 4> allpassHz { 1000.0f / 2.3f, 1000.0f / 3.7f, 1000.0f / 4.9f, 1000.0f / 6.1f };
    constexpr float allpassQ = 0.7f;
    constexpr double diffusionMaximumSeconds = 0.025;

    // Below 24 kHz the input cut would lie above the Nyquist frequency, where the bilinear
    // low-pass is unstable and the layer turns to NaN; there it sits just below Nyquist instead.
    constexpr double highestCutoffPerSampleRate = 0.45;

    void assign (BiquadLanes& lanes, std::initializer_list<size_t> which, const Coefficients& coefficients)
    {
        for (auto lane : which)
            lanes.setCoefficients (lane, coefficients);
    }

    /** A stage of a left-right pipeline: its two lanes. */
    void assignStage (BiquadPipeline& chain, size_t stage, const Coefficients& coefficients)
    {
        chain.setCoefficients (2 * stage, coefficients);
        chain.setCoefficients (2 * stage + 1, coefficients);
    }

    float cutoffBelowNyquist (float hz, double sampleRate)
    {
        return static_cast<float> (juce::jmin (static_cast<double> (hz), highestCutoffPerSampleRate * sampleRate));
    }

    constexpr float diffusionFeed = 0.03f, diffusionReturn = 0.25f;
    constexpr float minimumAmount = 0.001f;
}

void ShimmerProcessor::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;

    assignStage (inputAndOctaveBand, 0, Coefficients (FilterDesign::highPass (sampleRate, inputHighPassHz)));
    assignStage (inputAndOctaveBand, 1, Coefficients (FilterDesign::lowPass (sampleRate, cutoffBelowNyquist (inputLowPassHz, sampleRate))));
    assignStage (inputAndOctaveBand, 2, Coefficients (FilterDesign::highPass (sampleRate, octaveBandLowHz)));
    assignStage (inputAndOctaveBand, 3, Coefficients (FilterDesign::lowPass (sampleRate, octaveBandHighHz)));

    const auto dcBlock = FilterDesign::shared (FilterDesign::highPass (sampleRate, dcBlockHz));
    const auto lowPass5k = FilterDesign::shared (FilterDesign::lowPass (sampleRate, octaveSmoothingHz));
    assign (voiceLowPass, { leftLane, rightLane }, Coefficients (FilterDesign::lowPass (sampleRate, voiceLowPassHz)));
    assign (voiceDcBlocks, { leftLane, rightLane, voice2Left, voice2Right }, *dcBlock);
    assign (rectifier1DcAndVoice2LowPass, { leftLane, rightLane }, *dcBlock);
    assign (rectifier1DcAndVoice2LowPass, { voice2Left, voice2Right }, Coefficients (FilterDesign::lowPass (sampleRate, outputLowPassHz)));
    assign (rectifier2Dc, { leftLane, rightLane }, *dcBlock);
    assign (octaveSmoothing1, { leftLane, rightLane }, *lowPass5k);
    assign (octaveSmoothing2, { leftLane, rightLane }, *lowPass5k);

    ringBuffer.setSize (2, ringLength);
    ringBuffer.clear();
    writePosition = 0;

    const auto maximumBlock = static_cast<int> (spec.maximumBlockSize);

    voiceBlockSize = spec.maximumBlockSize;
    chainSteps.assign (inputAndOctaveBand.stepsFor (maximumBlock), {});

    for (auto* perVoice : { &voicePositions, &voiceOutput })
    {
        for (auto& block : *perVoice)
        {
            block.free();
            block.calloc (voiceBlockSize);
        }
    }

    fadeLength = juce::jlimit (8, grainSize / 2, fadeLength);
    placeVoices();

    // A voice's window depends only on how far it reads behind the write point.
    for (int distance = 0; distance < ringLength; ++distance)
        windowAtDistance[static_cast<size_t> (distance)] = grainWindow (distance % grainSize);

    assignStage (outputShape, 0, Coefficients (FilterDesign::lowPass (sampleRate, outputLowPassHz)));
    assignStage (outputShape, 1, Coefficients (FilterDesign::notch (sampleRate, notchHz, notchQ)));
    for (size_t k = 0; k < numAllpasses; ++k)
        assignStage (allpassChain, k, Coefficients (FilterDesign::allPass (sampleRate, allpassHz[k], allpassQ)));

    resetFilters();

    const auto rate = static_cast<float> (sampleRate);

    diffusionRing.setMaximumDelay (static_cast<int> (sampleRate * diffusionMaximumSeconds), maximumBlock);

    for (size_t k = 0; k < numDiffusionTaps; ++k)
    {
        diffusionTaps[k] = diffusionRing.tapAt (diffusionDelayMs[k] / 1000.0f * rate);
    }

    shortestDiffusionTap = *std::min_element (diffusionTaps.begin(), diffusionTaps.end(),
                                              [] (const auto& a, const auto& b) { return a.whole < b.whole; });
    reset();
}

void ShimmerProcessor::reset()
{
    resetFilters();
    startAtLevel = true; // the next block takes its level at once, whatever the last run left
    dormant = true;

    diffusionRing.clear();

    ringBuffer.clear();
    writePosition = 0;
    placeVoices();
}

void ShimmerProcessor::resetFilters() noexcept
{
    for (auto* lanes : { &voiceLowPass, &voiceDcBlocks, &rectifier1DcAndVoice2LowPass, &rectifier2Dc, &octaveSmoothing1, &octaveSmoothing2 })
        lanes->reset();

    for (auto* chain : { &inputAndOctaveBand, &outputShape, &allpassChain })
        chain->reset();
}

void ShimmerProcessor::runChain (BiquadPipeline& chain, size_t lastStage, const float* left, const float* right,
                                 float* outLeft, float* outRight, int numSamples)
{
    chain.process (left, right, numSamples, chainSteps.data());
    chain.takeStage (chainSteps.data(), lastStage, outLeft, outRight, numSamples);
}

void ShimmerProcessor::bandLimitInput (const float* left, const float* right, int numSamples)
{
    // The octave band stays in the pipeline's steps until the sources are mixed.
    inputAndOctaveBand.process (left, right, numSamples, chainSteps.data());

    // In runs up to the ring's end; a block longer than the ring leaves its last ringLength samples.
    static_assert ((ringLength & (ringLength - 1)) == 0, "positions in the ring wrap by a mask");

    for (int done = 0; done < numSamples;)
    {
        const int at = (writePosition + done) & (ringLength - 1);
        const int run = std::min (numSamples - done, ringLength - at);
        inputAndOctaveBand.takeStage (chainSteps.data() + done, inputStage, ringBuffer.getWritePointer (0, at),
                                      ringBuffer.getWritePointer (1, at), run);
        done += run;
    }
}

std::pair<float, float> ShimmerProcessor::applyWidth (float left, float right) const noexcept
{
    // Left takes mid minus side: the layer's image is mirrored as well as narrowed.
    const float mid = (left + right) * 0.5f;
    const float side = (left - right) * 0.5f * stereoWidth;
    return { mid - side, mid + side };
}

ORVANT_WIDE_VECTORS void ShimmerProcessor::diffuseAndNarrow (float* leftInOut, float* rightInOut, int numSamples)
{
    // The voices are mixed by now: their blocks hold the diffusion's feed and sum.
    auto* feed = voiceOutput[0].get();
    auto* diffused = voiceOutput[1].get();

    for (int i = 0; i < numSamples; ++i)
        feed[i] = diffusionFeed * ((leftInOut[i] + rightInOut[i]) * 0.5f);

    // Every tap reads the same fed signal: it is written once and read at each tap's delay.
    std::fill_n (diffused, numSamples, 0.0f);
    diffusionRing.writeAndRead (feed, numSamples, shortestDiffusionTap, [this, diffused] (size_t from, int offset, int run) {
        for (size_t k = 0; k < numDiffusionTaps; ++k)
            diffusionRing.addTap (diffusionTaps[k], from, diffusionGains[k], diffused + offset, run);
    });

    for (int i = 0; i < numSamples; ++i)
    {
        const float L = leftInOut[i] + diffusionReturn * diffused[i];
        const float R = rightInOut[i] + diffusionReturn * diffused[i];
        std::tie (leftInOut[i], rightInOut[i]) = applyWidth (L, R);
    }
}

void ShimmerProcessor::smear (float* leftInOut, float* rightInOut, int numSamples)
{
    runChain (allpassChain, numAllpasses - 1, leftInOut, rightInOut, leftInOut, rightInOut, numSamples);
}

ORVANT_WIDE_VECTORS void ShimmerProcessor::process (juce::AudioBuffer<float>& buffer, float amount)
{
    juce::ScopedNoDenormals noDenormals;

    level.setTargetValue (juce::jlimit (0.0f, 1.0f, amount));

    if (std::exchange (startAtLevel, false))
        level.setCurrentAndTargetValue (level.getTargetValue());

    const int n = buffer.getNumSamples();

    if (buffer.getNumChannels() < 2 || n < 1 || amount < minimumAmount || static_cast<size_t> (n) > voiceBlockSize)
        return;

    // Until the first sound after a reset the layer plays silence and its voices stay where they
    // start, so what it plays depends on the sound since the reset, not on the silence before.
    if (dormant)
    {
        if (isSilent (buffer.getReadPointer (0), n) && isSilent (buffer.getReadPointer (1), n))
            return;

        dormant = false;
    }

    bandLimitInput (buffer.getReadPointer (0), buffer.getReadPointer (1), n);

    for (auto& block : voiceOutput)
        std::fill (block.get(), block.get() + n, 0.0f);

    int voicesDone = 0;
#if ORVANT_AVX2_KERNELS
    if (wideKernels)
        voicesDone = advanceAndRenderVoicesWide (n);
#endif

    advanceVoices (voicesDone, n);
    for (int voice = 0; voice < numVoices; ++voice)
        renderVoice (voice, voicesDone, n);

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);

    mixSources (left, right, n);
    diffuseAndNarrow (left, right, n);
    smear (left, right, n);

    writePosition = (writePosition + n) % ringLength;
}

} // namespace orvant
