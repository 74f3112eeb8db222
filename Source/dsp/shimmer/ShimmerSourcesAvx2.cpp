// The sources' mix with AVX2: mixSourcesInRegisters' operations, its filters run as a pipeline.
// Within a sample the filters wait on one another; across samples they do not. So at each step the
// voices' low-pass takes sample j, the DC blocks sample j - 1, the first partial's filters j - 2, the
// second partial's DC block j - 3, the two smoothing filters j - 4 and j - 5, and the output's
// low-pass and notch the sums of j - 6 and j - 7, each on what its feeder gave out at the step
// before: nine filters in one four-lane and three eight-lane registers.
// Kept beside the four-wide form because it is faster: with it and the voices' AVX2 loop the layer takes
// 14.0 µs a 512-sample block (1.99 at 64) against 47.0 (6.05) in the four-wide forms
// (bench: shimmerKernels, median of five).
#include "ShimmerProcessor.h"
#include "dsp/vectors/SampleVectors.h"

#if ORVANT_AVX2_KERNELS && JUCE_USE_SIMD
#include <immintrin.h>

#include <type_traits>

namespace orvant
{

namespace
{
    /** How many steps behind the voices' low-pass each filter runs, lane by lane. */
    constexpr int dcBlocksBehind = 1, firstPartialBehind = 2, secondPartialBehind = 3, smoothing1Behind = 4, smoothing2Behind = 5;
    constexpr int shapeLowPassBehind = 6, notchBehind = 7;
    constexpr int pipelineDepth = notchBehind;

    /** Eight lanes of second-order filters: BiquadLanes::Held's operations, eight wide. */
    struct EightBiquads
    {
        __m256 b0, b1, b2, a1, a2, state1, state2;
        __m256i behind; // lane by lane, how many samples behind the voices' low-pass it runs

        /** One step; where filling or draining, a lane moves on only with a sample of the block. */
        template <bool filling>
        ORVANT_AVX2_TARGET __m256 process (__m256 in, int step, int numSamples) noexcept
        {
            __m256 out = in, next1 = state1, next2 = state2;
            biquadStep (out, next1, next2, b0, b1, b2, a1, a2);

            if constexpr (filling)
            {
                const __m256i sample = _mm256_sub_epi32 (_mm256_set1_epi32 (step), behind);
                const __m256i started = _mm256_cmpgt_epi32 (sample, _mm256_set1_epi32 (-1));
                const __m256i notDone = _mm256_cmpgt_epi32 (_mm256_set1_epi32 (numSamples), sample);
                const __m256 valid = _mm256_castsi256_ps (_mm256_and_si256 (started, notDone));
                state1 = _mm256_blendv_ps (state1, next1, valid); // s1 = valid ? next1 : s1
                state2 = _mm256_blendv_ps (state2, next2, valid); // s2 = valid ? next2 : s2
            }
            else
            {
                state1 = next1;
                state2 = next2;
            }

            return out;
        }
    };

    ORVANT_AVX2_TARGET inline __m256 joined (__m128 low, __m128 high) noexcept
    {
        return _mm256_insertf128_ps (_mm256_castps128_ps256 (low), high, 1);
    }

    /** Two four-lane filters side by side. */
    ORVANT_AVX2_TARGET EightBiquads joinFours (const BiquadLanes::Held& low, const BiquadLanes::Held& high, int lowBehind, int highBehind) noexcept
    {
        return { joined (low.b0, high.b0), joined (low.b1, high.b1), joined (low.b2, high.b2),
                 joined (low.a1, high.a1), joined (low.a2, high.a2),
                 joined (low.state1, high.state1), joined (low.state2, high.state2),
                 _mm256_setr_epi32 (lowBehind, lowBehind, lowBehind, lowBehind, highBehind, highBehind, highBehind, highBehind) };
    }

    /** The two used lanes of three filters, in lanes 0-1, 2-3 and 4-5; lanes 6-7 stay zero. */
    ORVANT_AVX2_TARGET EightBiquads joinPairs (const BiquadLanes::Held& a, const BiquadLanes::Held& b, const BiquadLanes::Held& c,
                                               int aBehind, int bBehind, int cBehind) noexcept
    {
        const __m128 none = _mm_setzero_ps();
        const auto three = [&] (__m128 x, __m128 y, __m128 z) ORVANT_AVX2_TARGET { return joined (_mm_movelh_ps (x, y), _mm_movelh_ps (z, none)); };
        return { three (a.b0, b.b0, c.b0), three (a.b1, b.b1, c.b1), three (a.b2, b.b2, c.b2),
                 three (a.a1, b.a1, c.a1), three (a.a2, b.a2, c.a2),
                 three (a.state1, b.state1, c.state1), three (a.state2, b.state2, c.state2),
                 _mm256_setr_epi32 (aBehind, aBehind, bBehind, bBehind, cBehind, cBehind, cBehind, cBehind) };
    }

    ORVANT_AVX2_TARGET inline __m128 upperHalf (__m256 x) noexcept { return _mm256_extractf128_ps (x, 1); }
    ORVANT_AVX2_TARGET inline __m128 lowerHalf (__m256 x) noexcept { return _mm256_castps256_ps128 (x); }

    /** A pipeline's lanes, its coefficients and states; each stage runs a step behind the one before. */
    ORVANT_AVX2_TARGET EightBiquads holdPipeline (const BiquadPipeline::LaneValues& lanes, int firstBehind) noexcept
    {
        const __m256i stages = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (lanes.stageOfLane.data()));
        return { _mm256_loadu_ps (lanes.b0.data()), _mm256_loadu_ps (lanes.b1.data()), _mm256_loadu_ps (lanes.b2.data()),
                 _mm256_loadu_ps (lanes.a1.data()), _mm256_loadu_ps (lanes.a2.data()),
                 _mm256_loadu_ps (lanes.state1.data()), _mm256_loadu_ps (lanes.state2.data()),
                 _mm256_add_epi32 (_mm256_set1_epi32 (firstBehind), stages) };
    }

    /** The states back into the pipeline's lanes. */
    ORVANT_AVX2_TARGET void releasePipeline (const BiquadPipeline::LaneValues& lanes, const EightBiquads& held) noexcept
    {
        _mm256_storeu_ps (lanes.state1.data(), held.state1);
        _mm256_storeu_ps (lanes.state2.data(), held.state2);
    }

    /** A filter's states back from a pipeline register, its unused lanes zero as they were. */
    ORVANT_AVX2_TARGET void releaseStates (BiquadLanes& lanes, BiquadLanes::Held held, __m128 state1, __m128 state2) noexcept
    {
        held.state1 = state1;
        held.state2 = state2;
        lanes.release (held);
    }
}

ORVANT_AVX2_TARGET void ShimmerProcessor::mixSourcesPipelined (float* leftOut, float* rightOut, int numSamples)
{
    const __m128 none = _mm_setzero_ps();
    const __m128 magnitudeOfPair = _mm_castsi128_ps (_mm_setr_epi32 (0x7fffffff, 0x7fffffff, -1, -1));
    const __m128 magnitudeOfPairOnly = _mm_castsi128_ps (_mm_setr_epi32 (0x7fffffff, 0x7fffffff, 0, 0));

    jassert (! level.isSmoothing());
    const float v = level.getNextValue();
    const float gv1 = voice1Gain * v, gv2 = voice2Gain * v;
    const __m128 octave1 = _mm_set1_ps (octave1Gain * v), octave2 = _mm_set1_ps (octave2Gain * v);
    const __m128 voice1Gains = _mm_setr_ps (gv1, gv1, 0.0f, 0.0f), voice2Gains = _mm_setr_ps (gv2, gv2, 0.0f, 0.0f);

    auto lowPass = voiceLowPass.hold();
    const auto dcHeld = voiceDcBlocks.hold(), stageHeld = rectifier1DcAndVoice2LowPass.hold();
    const auto rectifierHeld = rectifier2Dc.hold(), smoothing1Held = octaveSmoothing1.hold(), smoothing2Held = octaveSmoothing2.hold();
    // Lanes 0-3 the voices' DC blocks, 4-7 the first partial's DC block and voice 2's low-pass.
    auto blocksAndStage = joinFours (dcHeld, stageHeld, dcBlocksBehind, firstPartialBehind);
    // Lanes 0-1 the second partial's DC block, 2-3 and 4-5 the smoothing filters.
    auto partialAndSmoothing = joinPairs (rectifierHeld, smoothing1Held, smoothing2Held, secondPartialBehind, smoothing1Behind, smoothing2Behind);
    // Lanes 0-1 the output's low-pass, 2-3 its notch; the rest unused, their coefficients zero.
    const auto shapeLanes = outputShape.laneValues();
    auto shape = holdPipeline (shapeLanes, shapeLowPassBehind);
    static_assert (notchBehind == shapeLowPassBehind + 1, "the notch takes the low-pass's output a step later");

    // What the filters gave out at the steps before, each for the sample its reader takes next.
    __m128 voicesLowPassed = none;           // the two voices, left and right: the DC blocks' input
    __m128 dcBlocked = none;                 // the DC blocks' last outputs
    __m128 stage = none, stageBefore = none; // the first partial's filters', one and two steps back
    __m128 partialAndFirstSmoothing = none;  // the second partial's DC block and the first smoothing
    // Each sample's voices, from when they are summed until its partials come out: newest first.
    __m128 voicesWaiting1 = none, voicesWaiting2 = none, voicesWaiting3 = none;
    __m128 shapeInput = none; // the sum, for the output's low-pass, beside the low-passed sum before it, for the notch
    static_assert (smoothing2Behind - firstPartialBehind == 3, "three samples' voices wait");

    const auto step = [&] (auto filling, int j) ORVANT_AVX2_TARGET {
        constexpr bool fillingOrDraining = decltype (filling)::value;
        const int octaveSample = j - firstPartialBehind;
        const bool octaveInBlock = ! fillingOrDraining || (octaveSample >= 0 && octaveSample < numSamples);
        const __m128 octave = octaveInBlock ? octaveBandPair (static_cast<size_t> (octaveSample)) : none;

        const __m128 stageIn = _mm_and_ps (_mm_movelh_ps (octave, _mm_movehl_ps (dcBlocked, dcBlocked)), magnitudeOfPair);
        const __m256 first = blocksAndStage.process<fillingOrDraining> (joined (voicesLowPassed, stageIn), j, numSamples);

        const __m128 rectified = _mm_and_ps (stage, magnitudeOfPairOnly);
        const __m128 octaves = _mm_add_ps (_mm_mul_ps (octave1, stageBefore), _mm_mul_ps (octave2, partialAndFirstSmoothing));
        const __m256 secondIn = joined (_mm_movelh_ps (rectified, octaves), _mm_movehl_ps (none, partialAndFirstSmoothing));
        const __m256 second = partialAndSmoothing.process<fillingOrDraining> (secondIn, j, numSamples);

        if (! fillingOrDraining || j < numSamples)
        {
            const auto at = static_cast<size_t> (j);
            const __m128 voice1 = lowPass.processSample (_mm_mul_ps (lowPair (voiceOutput[0][at], voiceOutput[1][at]), voice1Gains));
            const __m128 voice2 = lowPass.processSample (_mm_mul_ps (lowPair (voiceOutput[2][at], voiceOutput[3][at]), voice2Gains));
            voicesLowPassed = _mm_movelh_ps (voice1, voice2);
        }

        // Sample j - 2's voices, the DC blocks' and voice 2's low-pass, wait for its partials.
        const __m128 stageNow = upperHalf (first);
        const __m128 voices = _mm_add_ps (dcBlocked, _mm_movehl_ps (stageNow, stageNow));

        const __m128 shaped = lowerHalf (shape.process<fillingOrDraining> (joined (shapeInput, none), j, numSamples));

        if (! fillingOrDraining || j >= pipelineDepth)
        {
            const auto at = static_cast<size_t> (j - pipelineDepth);
            _mm_store_ss (leftOut + at, _mm_movehl_ps (shaped, shaped));
            _mm_store_ss (rightOut + at, _mm_shuffle_ps (shaped, shaped, _MM_SHUFFLE (3, 3, 3, 3)));
        }

        // Sample j - 5's sum, for the low-pass, beside sample j - 6 low-passed, for the notch.
        shapeInput = _mm_movelh_ps (_mm_add_ps (upperHalf (second), voicesWaiting3), shaped);

        voicesWaiting3 = voicesWaiting2;
        voicesWaiting2 = voicesWaiting1;
        voicesWaiting1 = voices;
        dcBlocked = lowerHalf (first);
        stageBefore = stage;
        stage = stageNow;
        partialAndFirstSmoothing = lowerHalf (second);
    };

    const int steps = numSamples + pipelineDepth;
    int j = 0;

    for (; j < pipelineDepth; ++j)
        step (std::true_type(), j);

    for (; j < numSamples; ++j)
        step (std::false_type(), j);

    for (; j < steps; ++j)
        step (std::true_type(), j);

    releasePipeline (shapeLanes, shape);
    voiceLowPass.release (lowPass);
    releaseStates (voiceDcBlocks, dcHeld, lowerHalf (blocksAndStage.state1), lowerHalf (blocksAndStage.state2));
    releaseStates (rectifier1DcAndVoice2LowPass, stageHeld, upperHalf (blocksAndStage.state1), upperHalf (blocksAndStage.state2));

    const __m128 lowStates1 = lowerHalf (partialAndSmoothing.state1), lowStates2 = lowerHalf (partialAndSmoothing.state2);
    releaseStates (rectifier2Dc, rectifierHeld, _mm_movelh_ps (lowStates1, none), _mm_movelh_ps (lowStates2, none));
    releaseStates (octaveSmoothing1, smoothing1Held, _mm_movehl_ps (none, lowStates1), _mm_movehl_ps (none, lowStates2));
    releaseStates (octaveSmoothing2, smoothing2Held, _mm_movelh_ps (upperHalf (partialAndSmoothing.state1), none),
                   _mm_movelh_ps (upperHalf (partialAndSmoothing.state2), none));
}

} // namespace orvant
#endif
