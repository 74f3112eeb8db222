// The engine and stages as they first landed, one sample at a time: the reference the
// product's fast forms must match sample for sample. Built only into the tests.
#include "ShimmerProcessor.h"
#include "dsp/primitives/PortableMath.h"
#include "dsp/primitives/FilterDesign.h"

#include "dsp/primitives/ExactlyEqual.h"

#include <cmath>

namespace reference
{

namespace
{
    // An empty range counts as silent, and one nonzero sample is enough to make the block sound.
    bool isSilent (const float* samples, int count) noexcept
    {
        return std::all_of (samples, samples + count, [] (float s) { return orvant::exactlyEqual (s, 0.0f); });
    }

    using Coefficients = juce::dsp::IIR::Coefficients<float>;

    constexpr float inputHighPassHz = 100.0f, inputLowPassHz = 12000.0f;
    constexpr float octaveBandLowHz = 250.0f, octaveBandHighHz = 8000.0f, octaveSmoothingHz = 5000.0f;
    constexpr float dcBlockHz = 20.0f;
    constexpr float outputLowPassHz = 6000.0f, notchHz = 2500.0f, notchQ = 2.0f, voiceLowPassHz = 1000.0f;
    // Corners of about 434.8, 270.3, 204.1 and 163.9 Hz. prepare() indexes this array by allpass
    // number, so its length must keep up with numAllpasses.
    constexpr std::array<float, 4> allpassHz { 1000.0f / 2.3f, 1000.0f / 3.7f, 1000.0f / 4.9f, 1000.0f / 6.1f };
    constexpr float allpassQ = 0.7f;
    constexpr double diffusionMaximumSeconds = 0.025;

    // Below 24 kHz the input cut would lie above the Nyquist frequency, where the bilinear
    // low-pass is unstable and the layer turns to NaN; there it sits just below Nyquist instead.
    constexpr double highestCutoffPerSampleRate = 0.45;

    // The cap takes over once 0.45 times the rate drops below hz. For the 12 kHz input cut that is
    // below about 26.7 kHz: at 22050 Hz the result is 9922.5 Hz, at 48 kHz it stays 12000 Hz.
    float cutoffBelowNyquist (float hz, double sampleRate)
    {
        return static_cast<float> (juce::jmin (static_cast<double> (hz), highestCutoffPerSampleRate * sampleRate));
    }

    // Voices start two grains behind the write point; the right-hand ones a little further on.
    constexpr float voiceStartGrains = 2.0f, voice1RightOffset = 0.4f, voice2RightOffset = 0.35f;

    constexpr float octave1Gain = 0.2f, octave2Gain = 0.12f, voice1Gain = 0.35f, voice2Gain = 0.35f;
    constexpr float diffusionFeed = 0.03f, diffusionReturn = 0.25f;
    constexpr float pi = 3.1415927f;
    constexpr float minimumAmount = 0.001f;

    // The filters share one coefficient set, but each keeps its own signal state, so left and
    // right never mix. The set is assigned before prepare() so that the state is sized for its
    // order here and not on the first sample.
    void share (std::initializer_list<juce::dsp::IIR::Filter<float>*> filters, const Coefficients::Ptr& coefficients,
                const juce::dsp::ProcessSpec& spec)
    {
        for (auto* filter : filters)
        {
            filter->coefficients = coefficients;
            filter->prepare (spec);
        }
    }
}

// Allocates everything process() uses, then ends in reset(), which needs the filters, delay lines
// and ring to exist already.
void ShimmerProcessor::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;

    share ({ &inputHighPass[0], &inputHighPass[1] }, orvant::FilterDesign::shared (orvant::FilterDesign::highPass (sampleRate, inputHighPassHz)), spec);
    share ({ &inputLowPass[0], &inputLowPass[1] }, orvant::FilterDesign::shared (orvant::FilterDesign::lowPass (sampleRate, cutoffBelowNyquist (inputLowPassHz, sampleRate))), spec);
    share ({ &octaveBandHighPass[0], &octaveBandHighPass[1] }, orvant::FilterDesign::shared (orvant::FilterDesign::highPass (sampleRate, octaveBandLowHz)), spec);
    share ({ &octaveBandLowPass[0], &octaveBandLowPass[1] }, orvant::FilterDesign::shared (orvant::FilterDesign::lowPass (sampleRate, octaveBandHighHz)), spec);
    share ({ &octaveSmoothing[0], &octaveSmoothing[1], &octaveSmoothing[2], &octaveSmoothing[3] },
           orvant::FilterDesign::shared (orvant::FilterDesign::lowPass (sampleRate, octaveSmoothingHz)), spec);
    share ({ &rectifierDcBlock[0], &rectifierDcBlock[1], &rectifierDcBlock[2], &rectifierDcBlock[3] },
           orvant::FilterDesign::shared (orvant::FilterDesign::highPass (sampleRate, dcBlockHz)), spec);
    share ({ &voiceDcBlock[0], &voiceDcBlock[1], &voiceDcBlock[2], &voiceDcBlock[3] },
           orvant::FilterDesign::shared (orvant::FilterDesign::highPass (sampleRate, dcBlockHz)), spec);

    // The ring has a fixed length in samples, so the time it spans depends on the rate: 4096
    // samples are about 85 ms at 48 kHz, and a 1536-sample grain is 32 ms.
    ringBuffer.setSize (2, ringLength);
    ringBuffer.clear();
    writePosition = 0;

    const auto maximumBlock = static_cast<int> (spec.maximumBlockSize);
    scratchBuffer.setSize (2, maximumBlock);
    scratchBuffer.clear();

    // Also the limit process() checks each block against; while it is still zero, before the first
    // prepare(), every block is turned away.
    voiceBlockSize = spec.maximumBlockSize;
    for (auto& block : voiceOutput)
    {
        block.free();
        block.calloc (voiceBlockSize);
    }

    // At most half a grain, so the fade-in and fade-out of grainWindow() cannot overlap, and at
    // least 8, so it never divides by zero. The default 512 lies within 8..768 and stays as it is.
    fadeLength = juce::jlimit (8, grainSize / 2, fadeLength);
    placeVoices();

    share ({ &outputLowPass[0], &outputLowPass[1] }, orvant::FilterDesign::shared (orvant::FilterDesign::lowPass (sampleRate, outputLowPassHz)), spec);
    share ({ &voice2LowPass[0], &voice2LowPass[1] }, orvant::FilterDesign::shared (orvant::FilterDesign::lowPass (sampleRate, outputLowPassHz)), spec);
    share ({ &outputNotch[0], &outputNotch[1] }, orvant::FilterDesign::shared (orvant::FilterDesign::notch (sampleRate, notchHz, notchQ)), spec);
    share ({ &voiceLowPass[0], &voiceLowPass[1] }, orvant::FilterDesign::shared (orvant::FilterDesign::lowPass (sampleRate, voiceLowPassHz)), spec);

    for (size_t k = 0; k < numAllpasses; ++k)
        share ({ &allpassLeft[k], &allpassRight[k] }, orvant::FilterDesign::shared (orvant::FilterDesign::allPass (sampleRate, allpassHz[k], allpassQ)), spec);

    const auto rate = static_cast<float> (sampleRate);

    for (size_t k = 0; k < numDiffusionTaps; ++k)
    {
        // The maximum must exceed the longest tap: at 48 kHz it is 1200 samples, while the 19 ms
        // tap needs 912 and the 3 ms tap 144.
        diffusionDelays[k].setMaximumDelayInSamples (static_cast<int> (sampleRate * diffusionMaximumSeconds));
        diffusionDelays[k].prepare (spec);
        diffusionDelaySamples[k] = diffusionDelayMs[k] / 1000.0f * rate;
    }

    reset();
}

void ShimmerProcessor::placeVoices()
{
    // With a 1536-sample grain the voices start at 3072, 3686.4, 3072 and 3609.6. All lie below
    // ringLength, so no wrap is needed; a larger grain or offset could break that.
    const auto grain = static_cast<float> (grainSize);
    readPosition = { voiceStartGrains * grain, voiceStartGrains * grain + voice1RightOffset * grain,
                     voiceStartGrains * grain, voiceStartGrains * grain + voice2RightOffset * grain };
}

// scratchBuffer and voiceOutput are left alone, because process() overwrites the part it uses
// before reading it.
void ShimmerProcessor::reset()
{
    for (auto* group : { &inputHighPass, &inputLowPass, &octaveBandHighPass, &octaveBandLowPass,
                         &outputLowPass, &voice2LowPass, &outputNotch, &voiceLowPass })
        for (auto& filter : *group)
            filter.reset();

    // Kept apart from the loop above because the list needs arrays of one type: these hold four
    // filters, those two. Changing numVoices or numAllpasses alone would stop this from compiling.
    for (auto* group : { &octaveSmoothing, &rectifierDcBlock, &voiceDcBlock, &allpassLeft, &allpassRight })
        for (auto& filter : *group)
            filter.reset();

    for (auto& line : diffusionDelays)
        line.reset();

    ringBuffer.clear();
    writePosition = 0;
    placeVoices();
    startAtLevel = true;   // the next block takes its level at once, whatever the last run left
    dormant = true;
}

std::pair<float, float> ShimmerProcessor::applyWidth (float left, float right) const noexcept
{
    // Left takes mid minus side: the layer's image is mirrored as well as narrowed.
    const float mid = (left + right) * 0.5f;
    // With a width of 0.9, an input of (1, 0) gives mid 0.5 and side 0.45, so the result is (0.05,
    // 0.95). Equal channels pass unchanged.
    const float side = (left - right) * 0.5f * stereoWidth;
    return { mid - side, mid + side };
}

// Raised-cosine fades around a flat top, for a phase in 0..grainSize - 1. With the defaults, phase
// 0 gives 0, 256 gives 0.5, 512 to 1024 give 1, and 1280 gives 0.5 again.
float ShimmerProcessor::grainWindow (int phase) const noexcept
{
    if (phase < fadeLength)
        return 0.5f - 0.5f * orvant::PortableMath::cos (pi * static_cast<float> (phase) / static_cast<float> (fadeLength));

    if (phase > grainSize - fadeLength)
        return 0.5f - 0.5f * orvant::PortableMath::cos (pi * static_cast<float> (grainSize - phase) / static_cast<float> (fadeLength));

    return 1.0f;
}

// Adds to the voice's output instead of replacing it, so process() must zero that block first. An
// increment of 0.5 reads the ring at half speed, an octave down; 0.25 gives two octaves down.
void ShimmerProcessor::renderVoice (int voice, int ringChannel, float increment, int numSamples)
{
    const auto* ring = ringBuffer.getReadPointer (ringChannel);
    auto* output = voiceOutput[static_cast<size_t> (voice)].get();
    float r = readPosition[static_cast<size_t> (voice)];

    for (int i = 0; i < numSamples; ++i)
    {
        const int whole = static_cast<int> (r);
        const int j0 = whole % ringLength;
        const int j1 = (j0 + 1) % ringLength;
        // Linear interpolation between neighbours: at r = 100.25 the result is 0.75 of sample 100
        // plus 0.25 of sample 101. After index 4095 the neighbour is 0.
        const float f = r - std::floor (r);
        const float s = ring[j0] * (1.0f - f) + ring[j1] * f;

        // The window follows the distance from the block's first write index, which stays fixed
        // during the loop. Adding ringLength keeps the remainder from going negative. After a
        // reset, 3072 % 1536 = 0, so the left voices enter at zero gain.
        const int phase = ((whole - writePosition + ringLength) % ringLength) % grainSize;
        output[i] += s * grainWindow (phase);

        // One correction per step is enough as long as the increment is smaller than the ring.
        r = r + increment;
        if (r >= static_cast<float> (ringLength))
            r = r - static_cast<float> (ringLength);
        if (r < 0.0f)
            r = r + static_cast<float> (ringLength);
    }

    readPosition[static_cast<size_t> (voice)] = r;
}

// Reads the filtered input from scratchBuffer and the voices from voiceOutput; left and right are
// outputs only. It advances the level, filters and delay lines, so it must run exactly once per
// sample, in order.
void ShimmerProcessor::renderSample (float& left, float& right, int i)
{
    const float v = level.getNextValue();
    const float gu1 = octave1Gain * v, gu2 = octave2Gain * v, gv1 = voice1Gain * v, gv2 = voice2Gain * v;

    std::array<float, 2> up;
    for (size_t ch = 0; ch < 2; ++ch)
    {
        const float x = scratchBuffer.getSample (static_cast<int> (ch), i);
        const float b = octaveBandLowPass[ch].processSample (octaveBandHighPass[ch].processSample (x));
        // Rectifying doubles the frequency, 440 Hz to 880 Hz, but adds an offset. Without the DC
        // block u1 would never go negative, and the second rectification, meant to reach 1760 Hz,
        // would change nothing.
        const float u1 = rectifierDcBlock[ch].processSample (std::abs (b));
        const float u2 = rectifierDcBlock[2 + ch].processSample (std::abs (u1));
        up[ch] = octaveSmoothing[2 + ch].processSample (octaveSmoothing[ch].processSample (gu1 * u1 + gu2 * u2));
    }

    const auto index = static_cast<size_t> (i);
    float a1L = voiceOutput[0][index] * gv1, a1R = voiceOutput[1][index] * gv1;
    float a2L = voiceOutput[2][index] * gv2, a2R = voiceOutput[3][index] * gv2;

    // One 1 kHz filter per channel, fed voice 1 and then voice 2 in the same sample period.
    a1L = voiceLowPass[0].processSample (a1L);
    a1R = voiceLowPass[1].processSample (a1R);
    // These calls continue from the state voice 1 has just left in the same filters, so changing
    // the order of the four lines changes the output.
    a2L = voiceLowPass[0].processSample (a2L);
    a2R = voiceLowPass[1].processSample (a2R);

    a1L = voiceDcBlock[0].processSample (a1L);
    a1R = voiceDcBlock[1].processSample (a1R);
    // Voice 2 passes a 6 kHz low-pass of its own here and another one with the sum below.
    a2L = voice2LowPass[0].processSample (voiceDcBlock[2].processSample (a2L));
    a2R = voice2LowPass[1].processSample (voiceDcBlock[3].processSample (a2R));

    float L = up[0] + (a1L + a2L);
    float R = up[1] + (a1R + a2R);

    L = outputNotch[0].processSample (outputLowPass[0].processSample (L));
    R = outputNotch[1].processSample (outputLowPass[1].processSample (R));

    // The diffusion is mono: the taps are fed from the mid signal and return equally to both
    // sides, so they leave the side signal unchanged.
    const float m = (L + R) * 0.5f;
    float acc = 0.0f;

    // Each line is popped and pushed once per sample, which keeps its read and write positions in
    // step. Nothing is fed back: the 3 ms tap returns 0.03 * 0.5 * 0.25 = 0.00375 of the mid
    // signal.
    for (size_t k = 0; k < numDiffusionTaps; ++k)
    {
        const float t = diffusionDelays[k].popSample (0, diffusionDelaySamples[k]);
        acc = acc + t * diffusionGains[k];
        diffusionDelays[k].pushSample (0, diffusionFeed * m);
    }

    L = L + diffusionReturn * acc;
    R = R + diffusionReturn * acc;

    std::tie (L, R) = applyWidth (L, R);

    for (size_t k = 0; k < numAllpasses; ++k)
    {
        L = allpassLeft[k].processSample (L);
        R = allpassRight[k].processSample (R);
    }

    left = L;
    right = R;
}

void ShimmerProcessor::process (juce::AudioBuffer<float>& buffer, float amount)
{
    juce::ScopedNoDenormals noDenormals;

    // Set before the early returns, so even a block that is left alone updates the level and uses
    // up startAtLevel.
    level.setTargetValue (juce::jlimit (0.0f, 1.0f, amount));

    if (std::exchange (startAtLevel, false))
        level.setCurrentAndTargetValue (level.getTargetValue());

    const int n = buffer.getNumSamples();

    // A block turned away here keeps its input, and the ring, voices and filters stand still. n <
    // 1 is tested before the cast, which would turn a negative count into a huge one.
    if (buffer.getNumChannels() < 2 || n < 1 || amount < minimumAmount || static_cast<size_t> (n) > voiceBlockSize)
        return;

    // Until the first sound after a reset the layer plays silence and its voices stay where they
    // start, so what it plays depends on the sound since the reset, not on the silence before.
    if (dormant)
    {
        // Returns before any filter runs, so their cleared state is kept too.
        if (isSilent (buffer.getReadPointer (0), n) && isSilent (buffer.getReadPointer (1), n))
            return;

        dormant = false;
    }

    for (int ch = 0; ch < 2; ++ch)
    {
        // The band-limited copy is used twice, for the ring and for the octave path in
        // renderSample(), which overwrites buffer as it goes.
        scratchBuffer.copyFrom (ch, 0, buffer, ch, 0, n);
        auto* samples = scratchBuffer.getWritePointer (ch);
        const auto c = static_cast<size_t> (ch);

        for (int i = 0; i < n; ++i)
            samples[i] = inputLowPass[c].processSample (inputHighPass[c].processSample (samples[i]));
    }

    for (int ch = 0; ch < 2; ++ch)
    {
        const auto* samples = scratchBuffer.getReadPointer (ch);
        auto* ring = ringBuffer.getWritePointer (ch);

        // Written before the voices render, so they can already read samples of this block.
        for (int i = 0; i < n; ++i)
            ring[(writePosition + i) % ringLength] = samples[i];
    }

    for (auto& block : voiceOutput)
        std::fill (block.get(), block.get() + n, 0.0f);

    // Even voices read the left ring channel and odd ones the right, the order renderSample()
    // expects in voiceOutput.
    renderVoice (0, 0, voice1Increment, n);
    renderVoice (1, 1, voice1Increment, n);
    renderVoice (2, 0, voice2Increment, n);
    renderVoice (3, 1, voice2Increment, n);

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);

    for (int i = 0; i < n; ++i)
        renderSample (left[i], right[i], i);

    // Moved on last, because the ring writes and the grain phase above both count from the block's
    // start. For example, 4000 + 512 wraps to 416.
    writePosition = (writePosition + n) % ringLength;
}
} // namespace reference
