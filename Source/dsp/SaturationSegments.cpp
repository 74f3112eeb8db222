// The saturation envelope's segments, four to a register: the form for processors without AVX2
// (SaturationSegmentsAvx2.cpp has the eight-wide one).
#include "SaturationProcessor.h"

#if ORVANT_SSE_KERNELS
#include <immintrin.h>

namespace orvant
{

// nextEnvelopeState's operations, in order, on four segments a register, two registers a step.
ORVANT_WIDE_VECTORS std::array<float, SaturationProcessor::numSegments> SaturationProcessor::runSegmentsSideBySide (size_t steps)
{
    static_assert (numSegments == 8, "two registers of four segments");
    const float t = (hue - 0.5f) * 2.0f;
    // clipLimits: the hue raises one side's limit above the threshold (a scale of one is exact).
    const __m128 positiveScale = _mm_set1_ps (t > 0.0f ? 1.0f : 1.0f - t);
    const __m128 negativeScale = _mm_set1_ps (t > 0.0f ? 1.0f + t : 1.0f);
    const __m128 signBit = _mm_set1_ps (-0.0f);

    const auto next = [&] (__m128 state, __m128 x, __m128 d)
    {
        const __m128 e = _mm_sqrt_ps (_mm_add_ps (_mm_mul_ps (_mm_mul_ps (_mm_set1_ps (envelopeMemory), state), state),
                                                  _mm_mul_ps (_mm_mul_ps (_mm_set1_ps (envelopeInput), x), x)));
        const __m128 k = _mm_mul_ps (d, _mm_add_ps (_mm_set1_ps (baseDrive), _mm_mul_ps (_mm_set1_ps (envelopeDrive), e)));
        const __m128 y = _mm_mul_ps (_mm_mul_ps (x, k), _mm_set1_ps (curveGain));

        // std::max (minimumThreshold, v) is v where minimumThreshold < v: maxps (v, minimum).
        const __m128 threshold = _mm_max_ps (_mm_sub_ps (_mm_set1_ps (thresholdAtUnityDrive),
                                                         _mm_mul_ps (_mm_sub_ps (d, _mm_set1_ps (1.0f)), _mm_set1_ps (thresholdPerDrive))),
                                             _mm_set1_ps (minimumThreshold));
        const __m128 positiveLimit = _mm_mul_ps (threshold, positiveScale);
        const __m128 negativeLimit = _mm_mul_ps (threshold, negativeScale);

        // a < b ? a : b is minps (a, b), a > b ? a : b is maxps (a, b), NaN included.
        const __m128 belowTop = _mm_min_ps (positiveLimit, y);
        const __m128 z = _mm_max_ps (_mm_xor_ps (negativeLimit, signBit), belowTop);
        return _mm_add_ps (_mm_mul_ps (_mm_set1_ps (clippedShare), z), _mm_mul_ps (_mm_set1_ps (envelopeShare), e));
    };

    const float* x = envelopeInputs.data();
    const float* d = drives.data();
    float* states = envelopeStates.data();

    // Segment k's step is sample k * steps + step.
    const auto gather = [steps] (const float* values, size_t first)
    {
        return _mm_setr_ps (values[first], values[first + steps], values[first + 2 * steps], values[first + 3 * steps]);
    };

    // Every segment but the first runs its guess up through the end of the segment before it;
    // the first segment then starts from the block's envelope, its true state.
    __m128 low = _mm_set1_ps (envelope), high = low;

    for (size_t step = steps - warmUpSteps; step < steps; ++step)
    {
        low = next (low, gather (x, step), gather (d, step));
        high = next (high, gather (x, 3 * steps + step), gather (d, 3 * steps + step));
    }

    // The low register's lane k ran the end of segment k, the way into segment k + 1: its lanes
    // move up one. The high register's ran the ends of segments 3 to 6 and go on into 4 to 7.
    low = _mm_move_ss (_mm_shuffle_ps (low, low, _MM_SHUFFLE (2, 1, 0, 0)), _mm_set_ss (envelope));
    std::array<float, numSegments> runUpEnds;
    _mm_storeu_ps (runUpEnds.data(), low);
    _mm_storeu_ps (runUpEnds.data() + 4, high);

    for (size_t step = 0; step < steps; ++step)
    {
        low = next (low, gather (x, step), gather (d, step));
        high = next (high, gather (x, 4 * steps + step), gather (d, 4 * steps + step));
        _mm_storeu_ps (states + step * numSegments, low);
        _mm_storeu_ps (states + step * numSegments + 4, high);
    }

    return runUpEnds;
}

} // namespace orvant
#endif
