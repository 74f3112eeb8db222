// The saturation envelope's segments, four to a register: the form for processors without AVX2
// (SaturationSegmentsAvx2.cpp has the eight-wide one).
#include "SaturationProcessor.h"
#include "SegmentSteps.h"

#if ORVANT_SSE_KERNELS
#include <immintrin.h>

namespace orvant
{

// nextEnvelopeState's operations, in order, on four segments a register.
ORVANT_WIDE_VECTORS std::array<float, SaturationProcessor::numSegments> SaturationProcessor::runSegmentsSideBySide (size_t steps)
{
    static_assert (numSegments % 4 == 0, "whole registers of four segments");
    const float t = (hue - 0.5f) * 2.0f;
    // clipLimits: the hue raises one side's limit above the threshold (a scale of one is exact).
    const __m128 positiveScale = _mm_set1_ps (t > 0.0f ? 1.0f : 1.0f - t);
    const __m128 negativeScale = _mm_set1_ps (t > 0.0f ? 1.0f + t : 1.0f);

    const auto next = [&] (__m128 state, __m128 x, __m128 d) {
        __m128 positiveLimit, negatedNegativeLimit;
        clipLimitsOf (d, positiveScale, negativeScale, positiveLimit, negatedNegativeLimit);
        stepSegments (state, x, d, positiveLimit, negatedNegativeLimit);
        return state;
    };

    const float* x = envelopeInputs.data();
    const float* d = drives.data();
    float* states = envelopeStates.data();

    // Register r's lane k runs segment 4 r + k, whose step is sample (4 r + k) * steps + step.
    constexpr size_t numRegisters = numSegments / 4;
    const auto gather = [steps] (const float* values, size_t firstSegment, size_t step) {
        const float* at = values + firstSegment * steps + step;
        return _mm_setr_ps (at[0], at[steps], at[2 * steps], at[3 * steps]); // lane k: segment firstSegment + k's step
    };

    // Every segment but the first runs its guess up through the end of the segment before it;
    // the first segment then starts from the block's envelope, its true state. The first
    // register runs the ends of segments 0 to 3 and its lanes move up one; each other register
    // runs the ends of the four segments before its own.
    __m128 lanes[numRegisters];

    for (auto& r : lanes)
        r = _mm_set1_ps (envelope);

    for (size_t step = steps - warmUpSteps; step < steps; ++step)
    {
        lanes[0] = next (lanes[0], gather (x, 0, step), gather (d, 0, step));

        for (size_t r = 1; r < numRegisters; ++r)
            lanes[r] = next (lanes[r], gather (x, 4 * r - 1, step), gather (d, 4 * r - 1, step));
    }

    lanes[0] = _mm_move_ss (_mm_shuffle_ps (lanes[0], lanes[0], _MM_SHUFFLE (2, 1, 0, 0)), _mm_set_ss (envelope)); // lanes move up one; lane 0 takes the true envelope
    std::array<float, numSegments> runUpEnds;

    for (size_t r = 0; r < numRegisters; ++r)
        _mm_storeu_ps (runUpEnds.data() + 4 * r, lanes[r]);

    for (size_t step = 0; step < steps; ++step)
    {
        for (size_t r = 0; r < numRegisters; ++r)
        {
            lanes[r] = next (lanes[r], gather (x, 4 * r, step), gather (d, 4 * r, step));
            _mm_storeu_ps (states + step * numSegments + 4 * r, lanes[r]);
        }
    }

    return runUpEnds;
}

} // namespace orvant
#endif
