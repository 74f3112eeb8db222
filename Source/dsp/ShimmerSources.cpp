#include "ShimmerProcessor.h"

// The layer's sources: octave-up partials of the input (full-wave rectification) and the read
// voices, each through its filters, summed.
namespace orvant
{

namespace
{
    constexpr float octave1Gain = 0.2f, octave2Gain = 0.12f, voice1Gain = 0.35f, voice2Gain = 0.35f;
}

void ShimmerProcessor::mixSources (float* leftOut, float* rightOut, int numSamples)
{
    for (size_t i = 0; i < static_cast<size_t> (numSamples); ++i)
        levels[i] = level.getNextValue();

   #if ORVANT_SSE_KERNELS && JUCE_USE_SIMD
    mixVoicesInRegisters (leftOut, rightOut, numSamples);
   #else
    mixVoices (leftOut, rightOut, numSamples);
   #endif
    addOctaves (leftOut, rightOut, numSamples);
}

void ShimmerProcessor::mixVoices (float* leftOut, float* rightOut, int numSamples)
{
    for (size_t i = 0; i < static_cast<size_t> (numSamples); ++i)
    {
        const float gv1 = voice1Gain * levels[i], gv2 = voice2Gain * levels[i];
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
        in = { { dcBlocked[voice2Left], dcBlocked[voice2Right] } };
        const auto voice2Shaped = voice2LowPass.processSample (in);

        leftOut[i] = dcBlocked[leftLane] + voice2Shaped[leftLane];
        rightOut[i] = dcBlocked[rightLane] + voice2Shaped[rightLane];
    }
}

#if ORVANT_SSE_KERNELS && JUCE_USE_SIMD
// mixVoices' arithmetic with the lanes moved between the filters by shuffles rather than through
// memory; lanes no filter output uses carry zeros, as there.
ORVANT_WIDE_VECTORS void ShimmerProcessor::mixVoicesInRegisters (float* leftOut, float* rightOut, int numSamples)
{
    const auto pair = [] (float left, float right) { return _mm_unpacklo_ps (_mm_set_ss (left), _mm_set_ss (right)); };
    auto lowPass = voiceLowPass.hold(), dcBlocks = voiceDcBlocks.hold(), voice2Shaping = voice2LowPass.hold();

    for (size_t i = 0; i < static_cast<size_t> (numSamples); ++i)
    {
        const float gv1 = voice1Gain * levels[i], gv2 = voice2Gain * levels[i];

        const __m128 voice1 = lowPass.processSample (_mm_mul_ps (pair (voiceOutput[0][i], voiceOutput[1][i]), _mm_setr_ps (gv1, gv1, 0.0f, 0.0f)));
        const __m128 voice2 = lowPass.processSample (_mm_mul_ps (pair (voiceOutput[2][i], voiceOutput[3][i]), _mm_setr_ps (gv2, gv2, 0.0f, 0.0f)));
        const __m128 dcBlocked = dcBlocks.processSample (_mm_movelh_ps (voice1, voice2));
        const __m128 voice2Shaped = voice2Shaping.processSample (_mm_movehl_ps (_mm_setzero_ps(), dcBlocked));

        const __m128 out = _mm_add_ps (dcBlocked, voice2Shaped);
        _mm_store_ss (leftOut + i, out);
        _mm_store_ss (rightOut + i, _mm_shuffle_ps (out, out, _MM_SHUFFLE (1, 1, 1, 1)));
    }

    voiceLowPass.release (lowPass);
    voiceDcBlocks.release (dcBlocks);
    voice2LowPass.release (voice2Shaping);
}
#endif

ORVANT_WIDE_VECTORS void ShimmerProcessor::addOctaves (float* leftInOut, float* rightInOut, int numSamples)
{
    const auto n = static_cast<size_t> (numSamples);
    auto* octaveLeft = octaveBuffer.getWritePointer (0);
    auto* octaveRight = octaveBuffer.getWritePointer (1);

    // The first partial is the band's magnitude without its DC, the second that one's magnitude
    // without its DC: sample i's first in step i, its second in step i + 1.
    rectifiers.process (octaveLeft, octaveRight, numSamples, chainSteps.data());

    for (size_t i = 0; i < n; ++i)
    {
        const float gu1 = octave1Gain * levels[i], gu2 = octave2Gain * levels[i];
        octaveLeft[i] = gu1 * chainSteps[i][0] + gu2 * chainSteps[i + 1][2];
        octaveRight[i] = gu1 * chainSteps[i][1] + gu2 * chainSteps[i + 1][3];
    }

    octaveSmoothing.process (octaveLeft, octaveRight, numSamples, chainSteps.data());

    for (size_t i = 0; i < n; ++i)
    {
        leftInOut[i] = chainSteps[i + 1][2] + leftInOut[i];
        rightInOut[i] = chainSteps[i + 1][3] + rightInOut[i];
    }
}

} // namespace orvant
