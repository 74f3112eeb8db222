#include "ShimmerProcessor.h"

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
        return 0.5f - 0.5f * std::cos (pi * static_cast<float> (phase) / static_cast<float> (fadeLength));

    if (phase > grainSize - fadeLength)
        return 0.5f - 0.5f * std::cos (pi * static_cast<float> (grainSize - phase) / static_cast<float> (fadeLength));

    return 1.0f;
}

ORVANT_WIDE_VECTORS void ShimmerProcessor::advanceVoices (int numSamples)
{
    // Each read position moves sample by sample, a chain of dependent additions: the four voices'
    // chains run side by side.
    const std::array<float, numVoices> increments { voice1Increment, voice1Increment, voice2Increment, voice2Increment };
    constexpr auto length = static_cast<float> (ringLength);
    auto r = readPosition;
    const auto n = static_cast<size_t> (numSamples);
    size_t i = 0;

   #if ORVANT_SSE_KERNELS
    // One register holds the four voices; four samples' positions are turned into four runs, one
    // per voice, before they are stored. The wraps are selections with the same results.
    static_assert (numVoices == 4, "the voices fill a register");
    const __m128 step = _mm_loadu_ps (increments.data()), whole = _mm_set1_ps (length), zero = _mm_setzero_ps();
    __m128 at = _mm_loadu_ps (r.data());

    for (; i + 4 <= n; i += 4)
    {
        __m128 positions[numVoices];

        for (auto& position : positions)
        {
            position = at;
            const __m128 moved = _mm_add_ps (at, step);
            const __m128 wrapped = _mm_sub_ps (moved, _mm_and_ps (_mm_cmpge_ps (moved, whole), whole));
            const __m128 below = _mm_cmplt_ps (wrapped, zero);
            at = _mm_or_ps (_mm_and_ps (below, _mm_add_ps (wrapped, whole)), _mm_andnot_ps (below, wrapped));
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

ORVANT_WIDE_VECTORS void ShimmerProcessor::renderVoice (int voice, int ringChannel, int numSamples)
{
    // The reads at each of the voice's positions run side by side.
    const auto* positions = voicePositions[static_cast<size_t> (voice)].get();
    const auto* ring = ringBuffer.getReadPointer (ringChannel);
    auto* output = voiceOutput[static_cast<size_t> (voice)].get();
    int i = 0;

   #if ORVANT_AVX2_KERNELS
    if (wideKernels)
        i = readVoiceWide (ring, positions, output, numSamples);
   #endif

    for (; i < numSamples; ++i)
    {
        const float position = positions[i];
        const int whole = static_cast<int> (position);
        const int j0 = whole % ringLength;
        const int j1 = (j0 + 1) % ringLength;
        const float f = position - (position >= 0.0f ? static_cast<float> (whole) : std::floor (position));   // the floor, without a call
        const float s = ring[j0] * (1.0f - f) + ring[j1] * f;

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

} // namespace orvant
