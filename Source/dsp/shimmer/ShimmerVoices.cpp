#include "ShimmerProcessor.h"
#include "dsp/primitives/PortableMath.h"

#if ORVANT_SSE_KERNELS || ORVANT_AVX2_KERNELS
#include <immintrin.h>
#endif

#include <array>
#include <cmath>

// The read voices: two pairs of read positions that walk the recent input at half and quarter
// speed, each read faded in and out by its grain window.
namespace orvant
{

namespace
{
    // Voices start two grains behind the write point; the right-hand ones a little further on.
    constexpr float voiceStartGrains = 2.0f, voice1RightOffset = 0.4f, voice2RightOffset = 0.35f;
    constexpr float pi = 3.1415927f;
}

void ShimmerProcessor::placeVoices()
{
    const auto grain = static_cast<float> (grainSize);
    readPosition = { voiceStartGrains * grain, voiceStartGrains * grain + voice1RightOffset * grain,
                     voiceStartGrains * grain, voiceStartGrains * grain + voice2RightOffset * grain };
}

float ShimmerProcessor::grainWindow (int phase) const noexcept
{
    if (phase < fadeLength)
        return 0.5f - 0.5f * PortableMath::cos (pi * static_cast<float> (phase) / static_cast<float> (fadeLength));

    if (phase > grainSize - fadeLength)
        return 0.5f - 0.5f * PortableMath::cos (pi * static_cast<float> (grainSize - phase) / static_cast<float> (fadeLength));

    return 1.0f;
}

ORVANT_WIDE_VECTORS void ShimmerProcessor::advanceVoices (int from, int numSamples)
{
    // Each read position moves sample by sample, a chain of dependent additions: the four voices'
    // chains run side by side.
    const std::array<float, numVoices> increments { voice1Increment, voice1Increment, voice2Increment, voice2Increment };
    constexpr auto length = static_cast<float> (ringLength);
    auto r = readPosition;
    const auto n = static_cast<size_t> (numSamples);
    auto i = static_cast<size_t> (from);

#if ORVANT_SSE_KERNELS
    // One register holds the four voices; four samples' positions are transposed into four runs, one
    // per voice, before they are stored.
    static_assert (numVoices == 4, "the voices fill a register");
    const __m128 step = _mm_loadu_ps (increments.data());
    __m128 at = _mm_loadu_ps (r.data());

    for (; i + 4 <= n; i += 4)
    {
        __m128 positions[numVoices];

        for (auto& position : positions)
        {
            position = at;
            at = moveVoicesOn (at, step);
        }

        _MM_TRANSPOSE4_PS (positions[0], positions[1], positions[2], positions[3]);

        for (size_t voice = 0; voice < numVoices; ++voice)
            _mm_storeu_ps (voicePositions[voice].get() + i, positions[voice]);
    }

    _mm_storeu_ps (r.data(), at);
#endif

    for (; i < n; ++i)
    {
        for (size_t voice = 0; voice < numVoices; ++voice)
        {
            voicePositions[voice][i] = r[voice];

            r[voice] = r[voice] + increments[voice];
            if (r[voice] >= length)
                r[voice] = r[voice] - length;
            if (r[voice] < 0.0f)
                r[voice] = r[voice] + length;
        }
    }

    readPosition = r;
}

ORVANT_WIDE_VECTORS void ShimmerProcessor::renderVoice (int voice, int from, int numSamples)
{
    const auto* positions = voicePositions[static_cast<size_t> (voice)].get();
    const auto* ring = ringBuffer.getReadPointer (ringChannelOf (voice));
    auto* output = voiceOutput[static_cast<size_t> (voice)].get();

    for (int i = from; i < numSamples; ++i)
    {
        const float position = positions[i];
        const int whole = static_cast<int> (position);
        const int j0 = whole % ringLength;
        const int j1 = (j0 + 1) % ringLength;
        const float f = position - (position >= 0.0f ? static_cast<float> (whole) : std::floor (position)); // the floor, without a call
        const float s = ring[j0] * (1.0f - f) + ring[j1] * f;

        const int distance = (whole - writePosition + ringLength) % ringLength;
        output[i] += s * windowAtDistance[static_cast<size_t> (distance)];
    }
}

} // namespace orvant
