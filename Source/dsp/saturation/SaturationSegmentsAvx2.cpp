// The saturation envelope's segments with AVX2: runSegmentsSideBySide's operations, eight
// segments to a register, each step's samples gathered.
// Kept beside the four-wide form because it is faster: the stage takes 5.36 µs a 512-sample block
// (0.816 at 64) against 5.65 (0.883) with the four-wide segments (bench: saturationKernels). The
// step itself is written once, for both, in SegmentSteps.h; this form adds the gathers and a
// steady drive's limits kept in registers.
#include "SaturationProcessor.h"
#include "SegmentSteps.h"

#if ORVANT_AVX2_KERNELS
#include <immintrin.h>

#include <type_traits>

namespace orvant
{

// (The lambdas carry the target themselves; [&] on all of them, as a lambda without captures would
// also make a plain function that passes AVX2 registers.)
ORVANT_AVX2_TARGET std::array<float, SaturationProcessor::numSegments> SaturationProcessor::runSegmentsEightWide (size_t steps, bool steadyDrive)
{
    static_assert (numSegments % 8 == 0, "whole registers of eight segments");
    const float t = (hue - 0.5f) * 2.0f;
    // clipLimits: the hue raises one side's limit above the threshold (a scale of one is exact).
    const __m256 positiveScale = _mm256_set1_ps (t > 0.0f ? 1.0f : 1.0f - t);
    const __m256 negativeScale = _mm256_set1_ps (t > 0.0f ? 1.0f + t : 1.0f);

    struct Drive
    {
        __m256 d, positiveLimit, negatedNegativeLimit;
    };

    const auto driveOf = [&] (__m256 d) ORVANT_AVX2_TARGET ORVANT_KERNEL_ENTRY {
        Drive at { d, {}, {} };
        clipLimitsOf (d, positiveScale, negativeScale, at.positiveLimit, at.negatedNegativeLimit);
        return at;
    };

    const auto next = [&] (__m256 state, __m256 x, const Drive& at) ORVANT_AVX2_TARGET ORVANT_KERNEL_ENTRY {
        stepSegments (state, x, at.d, at.positiveLimit, at.negatedNegativeLimit);
        return state;
    };

    const float* x = envelopeInputs.data();
    const float* d = drives.data();
    const Drive steady = driveOf (_mm256_set1_ps (d[0]));

    // Register r's lane k runs segment 8 r + k; the registers' chains do not wait on one another.
    constexpr size_t numRegisters = numSegments / 8;
    using Registers = __m256[numRegisters];

    // A steady drive keeps its limits in registers; the run-up's states are not kept.
    const auto runSteps = [&] (auto driveIsSteady, auto keepStates, Registers& states, size_t from, size_t to,
                               const __m256i (&firstSamples)[numRegisters]) ORVANT_AVX2_TARGET {
        for (size_t step = from; step < to; ++step)
        {
            for (size_t r = 0; r < numRegisters; ++r)
            {
                const __m256 input = _mm256_i32gather_ps (x + step, firstSamples[r], 4); // input[k] = x[firstSamples[k] + step]

                if constexpr (driveIsSteady)
                    states[r] = next (states[r], input, steady);
                else
                    states[r] = next (states[r], input, driveOf (_mm256_i32gather_ps (d + step, firstSamples[r], 4)));

                if constexpr (keepStates)
                    _mm256_storeu_ps (envelopeStates.data() + step * numSegments + 8 * r, states[r]);
            }
        }
    };

    const auto run = [&] (auto keepStates, Registers& states, size_t from, size_t to, const __m256i (&firstSamples)[numRegisters]) ORVANT_AVX2_TARGET {
        if (steadyDrive)
            runSteps (std::true_type(), keepStates, states, from, to, firstSamples);
        else
            runSteps (std::false_type(), keepStates, states, from, to, firstSamples);
    };

    // Lane k's step is sample k * steps + step. In the run-up segment k + 1 runs the end of
    // segment k; the first segment's run-up is thrown away, as it starts from the block's true state.
    const auto s = static_cast<int> (steps);
    __m256i segmentStarts[numRegisters], runUpStarts[numRegisters];
    Registers states;

    for (size_t r = 0; r < numRegisters; ++r)
    {
        const int first = static_cast<int> (8 * r) * s;
        segmentStarts[r] = _mm256_add_epi32 (_mm256_set1_epi32 (first), _mm256_setr_epi32 (0, s, 2 * s, 3 * s, 4 * s, 5 * s, 6 * s, 7 * s));
        runUpStarts[r] = _mm256_max_epi32 (_mm256_sub_epi32 (segmentStarts[r], _mm256_set1_epi32 (s)), _mm256_setzero_si256());
        states[r] = _mm256_set1_ps (envelope);
    }

    run (std::false_type(), states, steps - warmUpSteps, steps, runUpStarts);
    states[0] = _mm256_blend_ps (states[0], _mm256_set1_ps (envelope), 1); // segment 0 starts from the true envelope

    std::array<float, numSegments> runUpEnds;

    for (size_t r = 0; r < numRegisters; ++r)
        _mm256_storeu_ps (runUpEnds.data() + 8 * r, states[r]);

    run (std::true_type(), states, 0, steps, segmentStarts);
    return runUpEnds;
}

} // namespace orvant
#endif
