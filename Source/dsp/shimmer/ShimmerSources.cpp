#include "ShimmerProcessor.h"

// The layer's sources: octave-up partials of the input's band (full-wave rectification) and the
// read voices, each through its filters, summed. The filters of a sample period that do not wait
// for one another share a register's lanes, and the whole mix runs as one loop, so that the
// processor overlaps each filter's chain of dependent operations with the others'.
namespace orvant
{

void ShimmerProcessor::mixSources (float* leftOut, float* rightOut, int numSamples)
{
#if ORVANT_AVX2_KERNELS && JUCE_USE_SIMD
    if (wideKernels)
    {
        mixSourcesPipelined (leftOut, rightOut, numSamples);
        return;
    }
#endif

#if ORVANT_SSE_KERNELS && JUCE_USE_SIMD
    mixSourcesInRegisters (leftOut, rightOut, numSamples);
#else
    for (size_t i = 0; i < static_cast<size_t> (numSamples); ++i)
    {
        const float octaveLeft = octaveBand (i, 0), octaveRight = octaveBand (i, 1);
        const float v = level.getNextValue();
        const float gu1 = octave1Gain * v, gu2 = octave2Gain * v, gv1 = voice1Gain * v, gv2 = voice2Gain * v;
        BiquadLanes::Values in;

        // One 1 kHz filter per channel, fed voice 1 and then voice 2 in the same sample period.
        in[leftLane] = voiceOutput[0][i] * gv1;
        in[rightLane] = voiceOutput[1][i] * gv1;
        const auto voice1 = voiceLowPass.processSample (in);
        in[leftLane] = voiceOutput[2][i] * gv2;
        in[rightLane] = voiceOutput[3][i] * gv2;
        const auto voice2 = voiceLowPass.processSample (in);

        in = { { voice1[leftLane], voice1[rightLane], voice2[leftLane], voice2[rightLane] } };
        const auto dcBlocked = voiceDcBlocks.processSample (in);
        in = { { std::abs (octaveLeft), std::abs (octaveRight), dcBlocked[voice2Left], dcBlocked[voice2Right] } };
        const auto stage = rectifier1DcAndVoice2LowPass.processSample (in);
        in = { { std::abs (stage[leftLane]), std::abs (stage[rightLane]) } };
        const auto u2 = rectifier2Dc.processSample (in);
        in = { { gu1 * stage[leftLane] + gu2 * u2[leftLane], gu1 * stage[rightLane] + gu2 * u2[rightLane] } };
        const auto up = octaveSmoothing2.processSample (octaveSmoothing1.processSample (in));

        leftOut[i] = up[leftLane] + (dcBlocked[leftLane] + stage[voice2Left]);
        rightOut[i] = up[rightLane] + (dcBlocked[rightLane] + stage[voice2Right]);
    }
#endif

    runChain (outputShape, 1, leftOut, rightOut, leftOut, rightOut, numSamples);
}

#if ORVANT_SSE_KERNELS && JUCE_USE_SIMD
// mixSources' arithmetic with the filters held in registers and the lanes moved between them by
// shuffles rather than through memory; lanes no filter output uses carry zeros, as there.
ORVANT_WIDE_VECTORS void ShimmerProcessor::mixSourcesInRegisters (float* leftOut, float* rightOut, int numSamples)
{
    const __m128 magnitudeOfPair = _mm_castsi128_ps (_mm_setr_epi32 (0x7fffffff, 0x7fffffff, -1, -1));
    const __m128 magnitudeOfPairOnly = _mm_castsi128_ps (_mm_setr_epi32 (0x7fffffff, 0x7fffffff, 0, 0));
    const __m128 pairOnly = _mm_castsi128_ps (_mm_setr_epi32 (-1, -1, 0, 0));
    auto lowPass = voiceLowPass.hold(), dcBlocks = voiceDcBlocks.hold(), stageFilters = rectifier1DcAndVoice2LowPass.hold();
    auto secondRectifier = rectifier2Dc.hold(), smoothing1 = octaveSmoothing1.hold(), smoothing2 = octaveSmoothing2.hold();

    // The level takes each block's amount at once (it has no glide): one set of gains serves the
    // block, where the plain form asks for the level at every sample and gets the same.
    jassert (! level.isSmoothing());
    const float v = level.getNextValue();
    const float gu1 = octave1Gain * v, gu2 = octave2Gain * v, gv1 = voice1Gain * v, gv2 = voice2Gain * v;
    const __m128 octave1 = _mm_set1_ps (gu1), octave2 = _mm_set1_ps (gu2);
    const __m128 voice1Gains = _mm_setr_ps (gv1, gv1, 0.0f, 0.0f), voice2Gains = _mm_setr_ps (gv2, gv2, 0.0f, 0.0f);

    for (size_t i = 0; i < static_cast<size_t> (numSamples); ++i)
    {
        const __m128 voice1 = lowPass.processSample (_mm_mul_ps (lowPair (voiceOutput[0][i], voiceOutput[1][i]), voice1Gains)); // (l, r) = lowPass (voice 1 gv1)
        const __m128 voice2 = lowPass.processSample (_mm_mul_ps (lowPair (voiceOutput[2][i], voiceOutput[3][i]), voice2Gains)); // (l, r) = lowPass (voice 2 gv2)
        const __m128 dcBlocked = dcBlocks.processSample (_mm_movelh_ps (voice1, voice2));                                       // dcBlock (voice 1, voice 2)

        const __m128 stage = stageFilters.processSample (_mm_and_ps (_mm_movelh_ps (octaveBandPair (i), _mm_movehl_ps (dcBlocked, dcBlocked)),
                                                                     magnitudeOfPair));
        const __m128 u2 = secondRectifier.processSample (_mm_and_ps (stage, magnitudeOfPairOnly));                        // u2 = rectifier (|stage|) of the pair
        const __m128 octaves = _mm_and_ps (_mm_add_ps (_mm_mul_ps (octave1, stage), _mm_mul_ps (octave2, u2)), pairOnly); // octaves = gu1 stage + gu2 u2
        const __m128 up = smoothing2.processSample (smoothing1.processSample (octaves));

        const __m128 voices = _mm_add_ps (dcBlocked, _mm_movehl_ps (stage, stage)); // voices = dcBlocked + the stage's upper pair
        const __m128 out = _mm_add_ps (up, voices);                                 // out = up + voices
        _mm_store_ss (leftOut + i, out);
        _mm_store_ss (rightOut + i, _mm_shuffle_ps (out, out, _MM_SHUFFLE (1, 1, 1, 1)));
    }

    voiceLowPass.release (lowPass);
    voiceDcBlocks.release (dcBlocks);
    rectifier1DcAndVoice2LowPass.release (stageFilters);
    rectifier2Dc.release (secondRectifier);
    octaveSmoothing1.release (smoothing1);
    octaveSmoothing2.release (smoothing2);
}
#endif

} // namespace orvant
