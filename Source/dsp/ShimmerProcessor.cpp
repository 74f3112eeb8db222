/*
 * Replaces a stereo buffer with a layer made from it: twice-rectified octaves plus four windowed
 * voices read from a ring. process() filters the input into scratchBuffer, copies that to
 * ringBuffer, has renderVoice fill voiceOutput, then runs mixSources, shapeAndDiffuse and smear
 * over the buffer. The order is fixed, since scratchBuffer holds the filtered input until the mix
 * is done and diffusion work after it. prepare() must come first, as it sizes the storage and sets
 * the filters; reset() returns to a dormant start that lasts until sound arrives.
 */
#include "ShimmerProcessor.h"

#if ORVANT_AVX2_KERNELS
 #include <immintrin.h>
#endif

#include <algorithm>
#include <cmath>

namespace orvant
{

namespace
{
    bool isSilent (const float* samples, int count) noexcept
    {
        // The comparison is exact: there is no threshold, a negative zero counts as silence and a
        // NaN as sound.
        return std::all_of (samples, samples + count, [] (float s) { return s == 0.0f; });
    }

    using Coefficients = juce::dsp::IIR::Coefficients<float>;

    constexpr float inputHighPassHz = 100.0f, inputLowPassHz = 12000.0f;
    constexpr float octaveBandLowHz = 250.0f, octaveBandHighHz = 8000.0f, octaveSmoothingHz = 5000.0f;
    constexpr float dcBlockHz = 20.0f;
    // outputLowPassHz serves twice, for voice 2 alone inside mixSources and for the whole layer in
    // outputShape, so changing it moves both.
    constexpr float outputLowPassHz = 6000.0f, notchHz = 2500.0f, notchQ = 2.0f, voiceLowPassHz = 1000.0f;
    // About 435, 270, 204 and 164 Hz, the frequencies whose periods are 2.3, 3.7, 4.9 and 6.1 ms.
    // prepare() reads one entry per all-pass stage, so numAllpasses must not exceed the count
    // here.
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
        // Even lanes carry left and odd ones right, so stage 1 sits in lanes 2 and 3; runChain
        // picks out its results by the same rule.
        chain.setCoefficients (2 * stage, coefficients);
        chain.setCoefficients (2 * stage + 1, coefficients);
    }

    float cutoffBelowNyquist (float hz, double sampleRate)
    {
        // For the 12 kHz input cut the limit takes over below about 26.7 kHz (12000 / 0.45): at 48
        // kHz it is 21600 and 12000 stands, at 22050 Hz the result is 9922.5.
        return static_cast<float> (juce::jmin (static_cast<double> (hz), highestCutoffPerSampleRate * sampleRate));
    }

    // Voices start two grains behind the write point; the right-hand ones a little further on.
    constexpr float voiceStartGrains = 2.0f, voice1RightOffset = 0.4f, voice2RightOffset = 0.35f;

    constexpr float octave1Gain = 0.2f, octave2Gain = 0.12f, voice1Gain = 0.35f, voice2Gain = 0.35f;
    constexpr float diffusionFeed = 0.03f, diffusionReturn = 0.25f;
    constexpr float pi = 3.1415927f;
    constexpr float minimumAmount = 0.001f;
}

// Sizes the block storage from spec.maximumBlockSize; process() refuses a longer block.
// Coefficients go in before the filters are reset, and the closing reset() follows the sizing of
// the diffusion ring, so playing starts from cleared state.
void ShimmerProcessor::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;

    assignStage (inputBand, 0, *Coefficients::makeHighPass (sampleRate, inputHighPassHz));
    assignStage (inputBand, 1, *Coefficients::makeLowPass (sampleRate, cutoffBelowNyquist (inputLowPassHz, sampleRate)));
    const auto lowPass5k = Coefficients::makeLowPass (sampleRate, octaveSmoothingHz);
    const auto dcBlock = Coefficients::makeHighPass (sampleRate, dcBlockHz);
    // The voices' filters ride in the two lanes the octave path leaves free. Voice 1 needs just
    // the DC block here; voice 2 takes its DC block in the next filter and a low-pass in the one
    // after, and mixSources feeds the lanes in that order.
    assign (octaveHighPassAndVoice1Dc, { leftLane, rightLane }, *Coefficients::makeHighPass (sampleRate, octaveBandLowHz));
    assign (octaveHighPassAndVoice1Dc, { voiceLeft, voiceRight }, *dcBlock);
    assign (octaveLowPassAndVoice2Dc, { leftLane, rightLane }, *Coefficients::makeLowPass (sampleRate, octaveBandHighHz));
    assign (octaveLowPassAndVoice2Dc, { voiceLeft, voiceRight }, *dcBlock);
    assign (rectifier1DcAndVoice2LowPass, { leftLane, rightLane }, *dcBlock);
    assign (rectifier1DcAndVoice2LowPass, { voiceLeft, voiceRight }, *Coefficients::makeLowPass (sampleRate, outputLowPassHz));
    assign (rectifier2Dc, { leftLane, rightLane }, *dcBlock);
    assign (octaveSmoothing1, { leftLane, rightLane }, *lowPass5k);
    assign (octaveSmoothing2, { leftLane, rightLane }, *lowPass5k);

    ringBuffer.setSize (2, ringLength);
    ringBuffer.clear();
    writePosition = 0;

    const auto maximumBlock = static_cast<int> (spec.maximumBlockSize);
    scratchBuffer.setSize (2, maximumBlock);
    scratchBuffer.clear();

    voiceBlockSize = spec.maximumBlockSize;
    // Stage k's result for sample i appears at step i + k, so the longest chain needs numAllpasses
    // - 1 steps beyond the block: with 4 stages and 512 samples, 515.
    chainSteps.assign (voiceBlockSize + numAllpasses - 1, {});
    voicePositions.free();
    voicePositions.calloc (voiceBlockSize);
    for (auto& block : voiceOutput)
    {
        block.free();
        block.calloc (voiceBlockSize);
    }

    // Must precede the window table, which grainWindow computes from fadeLength. At most half a
    // grain keeps the two fades from overlapping, and at least 8 keeps their divisor from zero.
    fadeLength = juce::jlimit (8, grainSize / 2, fadeLength);
    placeVoices();

    // A voice's window depends only on how far it reads behind the write point.
    for (int distance = 0; distance < ringLength; ++distance)
        windowAtDistance[static_cast<size_t> (distance)] = grainWindow (distance % grainSize);

    assignStage (outputShape, 0, *Coefficients::makeLowPass (sampleRate, outputLowPassHz));
    assignStage (outputShape, 1, *Coefficients::makeNotch (sampleRate, notchHz, notchQ));
    assign (voiceLowPass, { leftLane, rightLane }, *Coefficients::makeLowPass (sampleRate, voiceLowPassHz));

    for (size_t k = 0; k < numAllpasses; ++k)
        assignStage (allpassChain, k, *Coefficients::makeAllPass (sampleRate, allpassHz[k], allpassQ));

    resetFilters();

    const auto rate = static_cast<float> (sampleRate);

    // At 48 kHz this is 1200 samples. A diffusionDelayMs entry above 25 would ask for a tap beyond
    // it, so the two have to be changed together.
    diffusionRing.setMaximumDelay (static_cast<int> (sampleRate * diffusionMaximumSeconds), maximumBlock);

    for (size_t k = 0; k < numDiffusionTaps; ++k)
    {
        diffusionTaps[k] = diffusionRing.tapAt (diffusionDelayMs[k] / 1000.0f * rate);
    }

    shortestDiffusionTap = *std::min_element (diffusionTaps.begin(), diffusionTaps.end(),
                                              [] (const auto& a, const auto& b) { return a.whole < b.whole; });
    reset();
}

void ShimmerProcessor::placeVoices()
{
    const auto grain = static_cast<float> (grainSize);
    // The order is voice 1 left and right, then voice 2 left and right, as in voiceOutput and in
    // process()'s renderVoice calls. A grain of 1000 samples would give 2000, 2400, 2000 and 2350.
    readPosition = { voiceStartGrains * grain, voiceStartGrains * grain + voice1RightOffset * grain,
                     voiceStartGrains * grain, voiceStartGrains * grain + voice2RightOffset * grain };
}

void ShimmerProcessor::reset()
{
    resetFilters();
    startAtLevel = true;   // the next block takes its level at once, whatever the last run left
    dormant = true;

    diffusionRing.clear();

    ringBuffer.clear();
    writePosition = 0;
    placeVoices();
}

// prepare() sets the coefficients before this runs and reset() does not set them again, so each
// filter's own reset must clear its memory and keep its coefficients.
void ShimmerProcessor::resetFilters() noexcept
{
    for (auto* lanes : { &voiceLowPass, &octaveHighPassAndVoice1Dc, &octaveLowPassAndVoice2Dc, &rectifier1DcAndVoice2LowPass,
                         &rectifier2Dc, &octaveSmoothing1, &octaveSmoothing2 })
        lanes->reset();

    for (auto* chain : { &inputBand, &outputShape, &allpassChain })
        chain->reset();
}

void ShimmerProcessor::runChain (BiquadPipeline& chain, size_t lastStage, const float* left, const float* right,
                                 float* outLeft, float* outRight, int numSamples)
{
    // The whole block goes through before a sample is written out, which is why the outputs may be
    // the inputs, as in shapeAndDiffuse and smear.
    chain.process (left, right, numSamples, chainSteps.data());

    for (size_t i = 0; i < static_cast<size_t> (numSamples); ++i)
    {
        // With lastStage 1, sample 0 is finished at step 1, in lanes 2 and 3; the steps before
        // lastStage hold no finished sample.
        outLeft[i] = chainSteps[i + lastStage][2 * lastStage];
        outRight[i] = chainSteps[i + lastStage][2 * lastStage + 1];
    }
}

void ShimmerProcessor::bandLimitInput (const float* left, const float* right, int numSamples)
{
    runChain (inputBand, 1, left, right, scratchBuffer.getWritePointer (0), scratchBuffer.getWritePointer (1), numSamples);
}

std::pair<float, float> ShimmerProcessor::applyWidth (float left, float right) const noexcept
{
    // Left takes mid minus side: the layer's image is mirrored as well as narrowed.
    const float mid = (left + right) * 0.5f;
    // A width of 1 swaps the channels outright and 0 gives mono. For left 1, right 0 and width
    // 0.5, mid is 0.5 and side 0.25, so the result is 0.25 and 0.75.
    const float side = (left - right) * 0.5f * stereoWidth;
    return { mid - side, mid + side };
}

float ShimmerProcessor::grainWindow (int phase) const noexcept
{
    // A raised cosine: with a fade of 100 samples, phase 0 gives 0 and phase 50 gives 0.5, and the
    // curve meets the flat 1 at 100. The fade-out mirrors it, counting back from the grain's end.
    if (phase < fadeLength)
        return 0.5f - 0.5f * std::cos (pi * static_cast<float> (phase) / static_cast<float> (fadeLength));

    if (phase > grainSize - fadeLength)
        return 0.5f - 0.5f * std::cos (pi * static_cast<float> (grainSize - phase) / static_cast<float> (fadeLength));

    return 1.0f;
}

void ShimmerProcessor::renderVoice (int voice, int ringChannel, float increment, int numSamples)
{
    // The read position moves sample by sample; the reads at each position then run side by side.
    auto* positions = voicePositions.get();
    float r = readPosition[static_cast<size_t> (voice)];

    for (int i = 0; i < numSamples; ++i)
    {
        positions[i] = r;

        r = r + increment;
        // One subtraction or addition is enough while the increment is shorter than the ring.
        // Adding the length to a tiny negative value can round to ringLength itself, which is why
        // the reads below still take a remainder.
        if (r >= static_cast<float> (ringLength))
            r = r - static_cast<float> (ringLength);
        if (r < 0.0f)
            r = r + static_cast<float> (ringLength);
    }

    readPosition[static_cast<size_t> (voice)] = r;

    const auto* ring = ringBuffer.getReadPointer (ringChannel);
    auto* output = voiceOutput[static_cast<size_t> (voice)].get();
    int i = 0;

   #if ORVANT_AVX2_KERNELS
    // The wide version does whole groups of eight and returns where it stopped; the loop below
    // takes the rest, or the whole block when gatherReads is off.
    if (gatherReads)
        i = readVoiceWide (ring, positions, output, numSamples);
   #endif

    for (; i < numSamples; ++i)
    {
        const float position = positions[i];
        const int whole = static_cast<int> (position);
        const int j0 = whole % ringLength;
        const int j1 = (j0 + 1) % ringLength;
        const float f = position - (position >= 0.0f ? static_cast<float> (whole) : std::floor (position));   // the floor, without a call
        // Linear interpolation between neighbouring slots: position 10.25 takes three quarters of
        // slot 10 and a quarter of slot 11.
        const float s = ring[j0] * (1.0f - f) + ring[j1] * f;

        // Adding ringLength keeps the remainder from going negative: with a ring of 4096,
        // writePosition 4000 and slot 100, the distance is 196. writePosition is still the block's
        // first slot here.
        const int distance = (whole - writePosition + ringLength) % ringLength;
        output[i] += s * windowAtDistance[static_cast<size_t> (distance)];
    }
}

#if ORVANT_AVX2_KERNELS
// The same arithmetic as renderVoice's reads, eight positions at a time; returns how many it did.
// Positions stay in 0..ringLength, so the remainders are masks.
ORVANT_AVX2_TARGET int ShimmerProcessor::readVoiceWide (const float* ring, const float* positions, float* output, int numSamples) const noexcept
{
    static_assert ((ringLength & (ringLength - 1)) == 0, "remainders by the ring's length are masks");
    const __m256i lastIndex = _mm256_set1_epi32 (ringLength - 1);
    // writePosition lies in 0..ringLength - 1, so this is at least 1 and its sum with a slot
    // number is positive before the mask.
    const __m256i behindWrite = _mm256_set1_epi32 (ringLength - writePosition);
    const __m256 one = _mm256_set1_ps (1.0f);
    int i = 0;

    for (; i + 8 <= numSamples; i += 8)
    {
        const __m256 position = _mm256_loadu_ps (positions + i);
        const __m256i whole = _mm256_cvttps_epi32 (position);
        const __m256i j0 = _mm256_and_si256 (whole, lastIndex);
        const __m256i j1 = _mm256_and_si256 (_mm256_add_epi32 (j0, _mm256_set1_epi32 (1)), lastIndex);

        const __m256 nonNegative = _mm256_cmp_ps (position, _mm256_setzero_ps(), _CMP_GE_OQ);
        // Truncation equals the floor at or above zero, where the mask selects it; other positions
        // take the real floor, as in the scalar loop.
        const __m256 below = _mm256_blendv_ps (_mm256_floor_ps (position), _mm256_cvtepi32_ps (whole), nonNegative);
        const __m256 f = _mm256_sub_ps (position, below);

        const __m256 newer = _mm256_i32gather_ps (ring, j0, 4);
        const __m256 older = _mm256_i32gather_ps (ring, j1, 4);
        const __m256 s = _mm256_add_ps (_mm256_mul_ps (newer, _mm256_sub_ps (one, f)), _mm256_mul_ps (older, f));

        const __m256i distance = _mm256_and_si256 (_mm256_add_epi32 (whole, behindWrite), lastIndex);
        const __m256 window = _mm256_i32gather_ps (windowAtDistance.data(), distance, 4);
        _mm256_storeu_ps (output + i, _mm256_add_ps (_mm256_loadu_ps (output + i), _mm256_mul_ps (s, window)));
    }

    return i;
}
#endif

// The layer runs in three passes over the block, each sample's arithmetic as one pass would do
// it: shorter chains of filters a pass lets the processor overlap one sample with the next.
void ShimmerProcessor::mixSources (float* leftOut, float* rightOut, int numSamples)
{
   #if ORVANT_SSE_KERNELS && JUCE_USE_SIMD
    // Both forms run the same filters in the same order on the same lanes, so a change to one
    // belongs in the other.
    mixSourcesInRegisters (leftOut, rightOut, numSamples);
   #else
    for (int i = 0; i < numSamples; ++i)
    {
        // Drawn once per sample for both channels and all sources; a second draw would run the
        // ramp at double speed.
        const float v = level.getNextValue();
        const float gu1 = octave1Gain * v, gu2 = octave2Gain * v, gv1 = voice1Gain * v, gv2 = voice2Gain * v;

        const auto index = static_cast<size_t> (i);
        BiquadLanes::Values in;

        // One 1 kHz filter per channel, fed voice 1 and then voice 2 in the same sample period.
        in[leftLane] = voiceOutput[0][index] * gv1;
        in[rightLane] = voiceOutput[1][index] * gv1;
        // The filter's memory runs on from voice 1 into voice 2 and from there into the next
        // sample, so swapping the two calls changes the sound.
        const auto voice1 = voiceLowPass.processSample (in);
        in[leftLane] = voiceOutput[2][index] * gv2;
        in[rightLane] = voiceOutput[3][index] * gv2;
        const auto voice2 = voiceLowPass.processSample (in);

        in = { { scratchBuffer.getSample (0, i), scratchBuffer.getSample (1, i), voice1[leftLane], voice1[rightLane] } };
        const auto stage1 = octaveHighPassAndVoice1Dc.processSample (in);
        in = { { stage1[leftLane], stage1[rightLane], voice2[leftLane], voice2[rightLane] } };
        const auto stage2 = octaveLowPassAndVoice2Dc.processSample (in);
        in = { { std::abs (stage2[leftLane]), std::abs (stage2[rightLane]), stage2[voiceLeft], stage2[voiceRight] } };
        // Taking the magnitude doubles the pitch: a 440 Hz sine becomes an offset plus 880 Hz and
        // its multiples. The DC block in this filter removes the offset; without it the next
        // magnitude would get a signal that is never negative and leave it unchanged, with no
        // second octave.
        const auto stage3 = rectifier1DcAndVoice2LowPass.processSample (in);
        in = { { std::abs (stage3[leftLane]), std::abs (stage3[rightLane]) } };
        const auto u2 = rectifier2Dc.processSample (in);
        in = { { gu1 * stage3[leftLane] + gu2 * u2[leftLane], gu1 * stage3[rightLane] + gu2 * u2[rightLane] } };
        const auto up = octaveSmoothing2.processSample (octaveSmoothing1.processSample (in));

        // Voice 1 is finished after stage1, voice 2 after stage3. Assigning rather than adding
        // drops the input the buffer held.
        leftOut[i] = up[leftLane] + (stage1[voiceLeft] + stage3[voiceLeft]);
        rightOut[i] = up[rightLane] + (stage1[voiceRight] + stage3[voiceRight]);
    }
   #endif
}

#if ORVANT_SSE_KERNELS && JUCE_USE_SIMD
// mixSources' arithmetic with the lanes moved between the filters by shuffles rather than
// through memory; lanes no filter output uses carry zeros, as there.
void ShimmerProcessor::mixSourcesInRegisters (float* leftOut, float* rightOut, int numSamples)
{
    using Lanes = BiquadLanes::Lanes;
    const auto run = [] (BiquadLanes& filter, __m128 in) { return filter.processSample (Lanes::fromNative (in)).value; };
    const auto pair = [] (float left, float right) { return _mm_unpacklo_ps (_mm_set_ss (left), _mm_set_ss (right)); };
    // Clears the sign bit in the first two lanes and passes the voice lanes as they are, since
    // just the octave path is rectified.
    const __m128 magnitudeOfPair = _mm_castsi128_ps (_mm_setr_epi32 (0x7fffffff, 0x7fffffff, -1, -1));
    const __m128 pairOnly = _mm_castsi128_ps (_mm_setr_epi32 (-1, -1, 0, 0));
    const auto* input = scratchBuffer.getReadPointer (0);
    const auto* inputRight = scratchBuffer.getReadPointer (1);

    for (size_t i = 0; i < static_cast<size_t> (numSamples); ++i)
    {
        const float v = level.getNextValue();
        const float gu1 = octave1Gain * v, gu2 = octave2Gain * v, gv1 = voice1Gain * v, gv2 = voice2Gain * v;

        // One 1 kHz filter per channel, fed voice 1 and then voice 2 in the same sample period.
        const __m128 voice1 = run (voiceLowPass, _mm_mul_ps (pair (voiceOutput[0][i], voiceOutput[1][i]), _mm_setr_ps (gv1, gv1, 0.0f, 0.0f)));
        const __m128 voice2 = run (voiceLowPass, _mm_mul_ps (pair (voiceOutput[2][i], voiceOutput[3][i]), _mm_setr_ps (gv2, gv2, 0.0f, 0.0f)));

        // movelh puts the second argument's low pair into the upper lanes, giving left, right,
        // voice left, voice right. The lane constants must number 0 to 3 in that order to match
        // the coefficients set in prepare().
        const __m128 stage1 = run (octaveHighPassAndVoice1Dc, _mm_movelh_ps (pair (input[i], inputRight[i]), voice1));
        const __m128 stage2 = run (octaveLowPassAndVoice2Dc, _mm_movelh_ps (stage1, voice2));
        const __m128 stage3 = run (rectifier1DcAndVoice2LowPass, _mm_and_ps (stage2, magnitudeOfPair));
        const __m128 u2 = run (rectifier2Dc, _mm_and_ps (_mm_and_ps (stage3, magnitudeOfPair), pairOnly));
        // stage3's upper lanes hold voice 2, already filtered; the mask keeps it out of the octave
        // smoothing.
        const __m128 octaves = _mm_and_ps (_mm_add_ps (_mm_mul_ps (_mm_set1_ps (gu1), stage3), _mm_mul_ps (_mm_set1_ps (gu2), u2)), pairOnly);
        const __m128 up = run (octaveSmoothing2, run (octaveSmoothing1, octaves));

        const __m128 voices = _mm_add_ps (stage1, stage3);
        // Brings the voices' sum down from the upper lanes onto the octaves; the lower half of
        // voices has no use and is dropped.
        const __m128 out = _mm_add_ps (up, _mm_movehl_ps (voices, voices));
        _mm_store_ss (leftOut + i, out);
        _mm_store_ss (rightOut + i, _mm_shuffle_ps (out, out, _MM_SHUFFLE (1, 1, 1, 1)));
    }
}
#endif

ORVANT_WIDE_VECTORS void ShimmerProcessor::shapeAndDiffuse (float* leftInOut, float* rightInOut, int numSamples)
{
    // The input's filtered copy is used up by now: its channels hold the diffusion's feed and sum.
    auto* feed = scratchBuffer.getWritePointer (0);
    auto* diffused = scratchBuffer.getWritePointer (1);

    runChain (outputShape, 1, leftInOut, rightInOut, leftInOut, rightInOut, numSamples);

    for (int i = 0; i < numSamples; ++i)
        feed[i] = diffusionFeed * ((leftInOut[i] + rightInOut[i]) * 0.5f);

    // Every tap reads the same fed signal: it is written once and read at each tap's delay.
    std::fill_n (diffused, numSamples, 0.0f);
    // The callback adds run samples at the offset it is handed, so the sum has to start from zero.
    diffusionRing.writeAndRead (feed, numSamples, shortestDiffusionTap, [this, diffused] (size_t from, int offset, int run)
    {
        for (size_t k = 0; k < numDiffusionTaps; ++k)
            diffusionRing.addTap (diffusionTaps[k], from, diffusionGains[k], diffused + offset, run);
    });

    for (int i = 0; i < numSamples; ++i)
    {
        // Both channels get the same diffusion, so it is all mid and applyWidth passes it
        // unchanged whatever stereoWidth is.
        const float L = leftInOut[i] + diffusionReturn * diffused[i];
        const float R = rightInOut[i] + diffusionReturn * diffused[i];
        std::tie (leftInOut[i], rightInOut[i]) = applyWidth (L, R);
    }
}

void ShimmerProcessor::smear (float* leftInOut, float* rightInOut, int numSamples)
{
    // All-pass stages shift phase and leave each frequency's level alone, so transients blur while
    // the tone balance stays.
    runChain (allpassChain, numAllpasses - 1, leftInOut, rightInOut, leftInOut, rightInOut, numSamples);
}

void ShimmerProcessor::process (juce::AudioBuffer<float>& buffer, float amount)
{
    juce::ScopedNoDenormals noDenormals;

    level.setTargetValue (juce::jlimit (0.0f, 1.0f, amount));

    if (std::exchange (startAtLevel, false))
        level.setCurrentAndTargetValue (level.getTargetValue());

    const int n = buffer.getNumSamples();

    // On these returns the buffer is left as it came, and the ring, voices and filters stand
    // still, as does the level's ramp, which advances in the mix. The size check keeps the writes
    // within the storage prepare() made.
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

    for (int ch = 0; ch < 2; ++ch)
    {
        const auto* samples = scratchBuffer.getReadPointer (ch);
        auto* ring = ringBuffer.getWritePointer (ch);

        if (n <= ringLength)
        {
            // At most two runs: up to the ring's end, then from its start.
            const int untilEnd = juce::jmin (n, ringLength - writePosition);
            // With a ring of 4096, writePosition 4000 and 256 samples, 96 go to the end and 160 to
            // the start; when the block fits, the second count is zero.
            std::copy_n (samples, untilEnd, ring + writePosition);
            std::copy_n (samples + untilEnd, n - untilEnd, ring);
        }
        else
        {
            // A block longer than the ring laps it: later samples overwrite earlier ones and the
            // last ringLength remain.
            for (int i = 0; i < n; ++i)
                ring[(writePosition + i) % ringLength] = samples[i];
        }
    }

    // renderVoice adds to these blocks, so without this the previous block's voices would sound
    // again.
    for (auto& block : voiceOutput)
        std::fill (block.get(), block.get() + n, 0.0f);

    renderVoice (0, 0, voice1Increment, n);
    renderVoice (1, 1, voice1Increment, n);
    renderVoice (2, 0, voice2Increment, n);
    renderVoice (3, 1, voice2Increment, n);

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);

    mixSources (left, right, n);
    shapeAndDiffuse (left, right, n);
    smear (left, right, n);

    // Moves last, because renderVoice measures its windows from the block's first slot; advancing
    // before the voices would shift each window by n samples.
    writePosition = (writePosition + n) % ringLength;
}

} // namespace orvant
