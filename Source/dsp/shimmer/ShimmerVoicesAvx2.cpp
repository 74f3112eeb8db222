// The voices with AVX2: advanceVoices' and renderVoice's operations in one loop. Each group of
// eight samples moves the four read positions on sample by sample, a chain of dependent additions,
// and then reads every voice at its eight positions, so that the next group's chain overlaps this
// group's reads. At half and quarter speed a voice's eight reads nearly always fall within eight
// neighbouring samples of the ring: those come from one load and a permutation, not a gather.
// Kept beside the four-wide form because it is faster: with it and the sources' pipeline the layer takes
// 14.0 µs a 512-sample block (1.99 at 64) against 47.0 (6.05) in the four-wide forms
// (bench: shimmerKernels, median of five).
#include "ShimmerProcessor.h"

#if ORVANT_AVX2_KERNELS
#include <immintrin.h>

namespace orvant
{

namespace
{
    constexpr int groupLength = 8;
    /** The furthest a read may lie from the group's first and still share its load, the later
        of the two neighbours it interpolates included. */
    constexpr int furthestNearOffset = groupLength - 2;

    ORVANT_AVX2_TARGET inline __m256 joined (__m128 low, __m128 high) noexcept
    {
        return _mm256_insertf128_ps (_mm256_castps128_ps256 (low), high, 1);
    }

    ORVANT_AVX2_TARGET inline bool everyLane (__m256i mask) noexcept
    {
        return _mm256_movemask_ps (_mm256_castsi256_ps (mask)) == 0xff;
    }

    /** Where a voice reads over a group: the ring's samples on either side and the window's index. */
    struct GroupReads
    {
        __m256i newer, distance;
        __m256 fraction;

        /** Whether every read lies within groupLength samples of the group's first, in the ring and
            in the window alike, with no wrap: then offsets says how far. */
        ORVANT_AVX2_TARGET bool nearFirst (__m256i& offsets) const noexcept
        {
            const int first = _mm256_cvtsi256_si32 (newer), firstDistance = _mm256_cvtsi256_si32 (distance);
            const int lastStart = ShimmerProcessor::ringLength - groupLength;

            if (first > lastStart || firstDistance > lastStart)
                return false;

            const __m256i furthest = _mm256_set1_epi32 (furthestNearOffset);
            offsets = _mm256_sub_epi32 (newer, _mm256_set1_epi32 (first));
            const __m256i inReach = _mm256_cmpeq_epi32 (_mm256_max_epu32 (offsets, furthest), furthest);
            const __m256i windowAlike = _mm256_cmpeq_epi32 (_mm256_sub_epi32 (distance, _mm256_set1_epi32 (firstDistance)), offsets);
            return everyLane (_mm256_and_si256 (inReach, windowAlike));
        }
    };

    /** The four voices' positions a sample on. Moving forward from inside the ring they can only
        pass its end, so of moveVoicesOn's two wraps only that one is needed: a sample's move waits
        on an addition, a comparison and a blend. */
    ORVANT_AVX2_TARGET inline __m128 moveForwardOn (__m128 at, __m128 increments, __m128 length) noexcept
    {
        const __m128 moved = _mm_add_ps (at, increments);                                       // moved = at + increment
        return _mm_blendv_ps (moved, _mm_sub_ps (moved, length), _mm_cmpge_ps (moved, length)); // moved >= length ? moved - length : moved
    }

    ORVANT_AVX2_TARGET inline __m256 interpolate (__m256 newer, __m256 older, __m256 fraction) noexcept
    {
        return _mm256_add_ps (_mm256_mul_ps (newer, _mm256_sub_ps (_mm256_set1_ps (1.0f), fraction)), _mm256_mul_ps (older, fraction)); // newer (1 - fraction) + older fraction
    }
}

ORVANT_AVX2_TARGET int ShimmerProcessor::advanceAndRenderVoicesWide (int numSamples) noexcept
{
    static_assert ((ringLength & (ringLength - 1)) == 0, "remainders by the ring's length are masks");
    static_assert (numVoices == 4, "the voices fill a register");
    const __m256i lastIndex = _mm256_set1_epi32 (ringLength - 1);
    const __m256i behindWrite = _mm256_set1_epi32 (ringLength - writePosition);
    const __m128 increments = _mm_setr_ps (voice1Increment, voice1Increment, voice2Increment, voice2Increment);
    const __m128 length = _mm_set1_ps (static_cast<float> (ringLength));

    if (voice1Increment < 0.0f || voice2Increment < 0.0f)
        return 0;
    const float* window = windowAtDistance.data();

    // renderVoice's index arithmetic; positions stay in 0..ringLength, so the remainders are masks.
    const auto readsAt = [&] (__m256 position) ORVANT_AVX2_TARGET {
        const __m256i whole = _mm256_cvttps_epi32 (position);
        const __m256 nonNegative = _mm256_cmp_ps (position, _mm256_setzero_ps(), _CMP_GE_OQ);
        const __m256 below = _mm256_blendv_ps (_mm256_floor_ps (position), _mm256_cvtepi32_ps (whole), nonNegative);
        return GroupReads { _mm256_and_si256 (whole, lastIndex), _mm256_and_si256 (_mm256_add_epi32 (whole, behindWrite), lastIndex),
                            _mm256_sub_ps (position, below) };
    };

    const auto render = [&] (const float* ring, const GroupReads& reads) ORVANT_AVX2_TARGET {
        __m256i offsets;

        if (reads.nearFirst (offsets))
        {
            const __m256 span = _mm256_loadu_ps (ring + _mm256_cvtsi256_si32 (reads.newer));
            const __m256 windows = _mm256_loadu_ps (window + _mm256_cvtsi256_si32 (reads.distance));
            const __m256 s = interpolate (_mm256_permutevar8x32_ps (span, offsets),
                                          _mm256_permutevar8x32_ps (span, _mm256_add_epi32 (offsets, _mm256_set1_epi32 (1))), reads.fraction);
            return _mm256_mul_ps (s, _mm256_permutevar8x32_ps (windows, offsets));
        }

        const __m256i older = _mm256_and_si256 (_mm256_add_epi32 (reads.newer, _mm256_set1_epi32 (1)), lastIndex);
        const __m256 s = interpolate (_mm256_i32gather_ps (ring, reads.newer, 4), _mm256_i32gather_ps (ring, older, 4), reads.fraction);
        return _mm256_mul_ps (s, _mm256_i32gather_ps (window, reads.distance, 4));
    };

    __m128 at = _mm_loadu_ps (readPosition.data());
    int i = 0;

    for (; i + groupLength <= numSamples; i += groupLength)
    {
        // Sample by sample, the four voices in a register; then transposed into a run per voice.
        __m128 positions[groupLength];

        for (auto& position : positions)
        {
            position = at;
            at = moveForwardOn (at, increments, length);
        }

        _MM_TRANSPOSE4_PS (positions[0], positions[1], positions[2], positions[3]);
        _MM_TRANSPOSE4_PS (positions[4], positions[5], positions[6], positions[7]);

        for (int voice = 0; voice < numVoices; ++voice)
        {
            const auto v = static_cast<size_t> (voice);
            const auto reads = readsAt (joined (positions[v], positions[v + numVoices]));
            float* output = voiceOutput[v].get() + i;
            _mm256_storeu_ps (output, _mm256_add_ps (_mm256_loadu_ps (output), render (ringBuffer.getReadPointer (ringChannelOf (voice)), reads)));
        }
    }

    _mm_storeu_ps (readPosition.data(), at);
    return i;
}

} // namespace orvant
#endif
