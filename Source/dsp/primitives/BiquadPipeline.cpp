#include "BiquadPipeline.h"
#include "dsp/vectors/SampleVectors.h"
#include "dsp/vectors/WideKernels.h"

#include <algorithm>

#if ORVANT_AVX2_KERNELS
#include <immintrin.h>
#endif

namespace orvant
{

BiquadPipeline::BiquadPipeline (Layout chosenLayout) noexcept
    : layout (chosenLayout)
{
    jassert (layout.lanesPerStage >= 1 && layout.lanesPerStage <= 4 && layout.lanesPerStage * layout.numStages <= numLanes);

    for (size_t lane = 0; lane < numLanes; ++lane)
    {
        const size_t stage = lane / layout.lanesPerStage;
        stageOfLane[lane] = static_cast<int> (stage < layout.numStages ? stage : numLanes);

        // A lane that takes the new sample, or no lane at all, takes its own last output: harmless.
        if (stage == 0 || stage >= layout.numStages)
            layout.feed[lane] = static_cast<int> (lane);
    }

    wide = WideKernels::inUse();
}

void BiquadPipeline::setCoefficients (size_t lane, const juce::dsp::IIR::Coefficients<float>& coefficients) noexcept
{
    const auto* c = coefficients.getRawCoefficients();
    b0[lane] = c[0];
    b1[lane] = c[1];
    b2[lane] = c[2];
    a1[lane] = c[3];
    a2[lane] = c[4];
}

void BiquadPipeline::reset() noexcept
{
    state1.fill (0.0f);
    state2.fill (0.0f);
}

void BiquadPipeline::process (const float* left, const float* right, int count, Step* steps) noexcept
{
#if ORVANT_AVX2_KERNELS
    if (wide)
    {
        processWide (left, right, count, steps);
        return;
    }
#endif

    processPortably ({ left, right }, count, steps);
}

void BiquadPipeline::processInSeries (BiquadPipeline& first, BiquadPipeline& second, const float* left, const float* right,
                                      int count, Step* firstSteps, Step* secondSteps) noexcept
{
    const Fresh fresh { left, right };

#if ORVANT_AVX2_KERNELS
    if (first.wide && second.wide)
    {
        processInSeriesWide (first, second, fresh, count, firstSteps, secondSteps);
        return;
    }
#endif

    first.processPortably (fresh, count, firstSteps);
    second.processPortably (first.lastStageOf (firstSteps), count, secondSteps);
}

BiquadPipeline::Fresh BiquadPipeline::lastStageOf (const Step* steps) const noexcept
{
    const size_t lastStage = layout.numStages - 1;
    const float* left = steps[lastStage].data() + lastStage * layout.lanesPerStage;
    return { left, left + 1, numLanes };
}

void BiquadPipeline::takeStage (const Step* steps, size_t stage, float* left, float* right, int count) const noexcept
{
    const Step* rows = steps + stage;
    const size_t lane = stage * layout.lanesPerStage;
    const auto n = static_cast<size_t> (std::max (count, 0));
    size_t i = 0;

#if ORVANT_AVX2_KERNELS
    if (wide)
        i = takeLanesWide (rows, lane, left, right, n);
#endif

    for (; i < n; ++i)
    {
        left[i] = rows[i][lane];
        right[i] = rows[i][lane + 1];
    }
}

void BiquadPipeline::processPortably (const Fresh& fresh, int count, Step* steps) noexcept
{
    if (count <= 0)
        return;

    const auto n = static_cast<size_t> (count);
    Step previous {};

    for (size_t j = 0; j < stepsFor (count); ++j)
    {
        Step& out = steps[j];

        for (size_t lane = 0; lane < numLanes; ++lane)
        {
            const auto stage = static_cast<size_t> (stageOfLane[lane]);
            const float sample = j < n ? (lane % 2 == 0 ? fresh.left : fresh.right)[j * fresh.stride] : 0.0f;
            const float in = stage == 0 ? sample : previous[static_cast<size_t> (layout.feed[lane])];

            out[lane] = (b0[lane] * in) + state1[lane];

            // Only a lane with a sample of this run at this step moves on.
            if (stage < layout.numStages && j >= stage && j - stage < n)
            {
                state1[lane] = (b1[lane] * in) - (a1[lane] * out[lane]) + state2[lane];
                state2[lane] = (b2[lane] * in) - (a2[lane] * out[lane]);
            }
        }

        previous = out;
    }
}

#if ORVANT_AVX2_KERNELS
// The pipeline with AVX2, kept beside the portable form because it is faster: Immerse's band split
// takes 3.26 µs a 512-sample block (0.414 at 64) against 11.3 (1.43) (bench: immersionKernels).
namespace
{
    /** Which lanes of a step have a sample of the run: none (the run has no such step), some, every one. */
    enum class Lanes
    {
        none,
        some,
        every
    };

    /** Steps from..to of first, and of second lag steps behind. */
    template <Lanes firstLanes, Lanes secondLanes, typename Run>
    ORVANT_AVX2_TARGET forcedinline void runSpan (Run& first, Run& second, size_t lag, size_t from, size_t to) noexcept
    {
        for (size_t j = from; j < to; ++j)
        {
            if constexpr (firstLanes != Lanes::none)
                first.template step<firstLanes == Lanes::every> (j);

            if constexpr (secondLanes != Lanes::none)
                second.template step<secondLanes == Lanes::every> (j - lag);
        }
    }

    template <Lanes firstLanes, typename Run>
    ORVANT_AVX2_TARGET forcedinline void runSpan (Lanes secondLanes, Run& first, Run& second, size_t lag, size_t from, size_t to) noexcept
    {
        switch (secondLanes)
        {
            case Lanes::none: runSpan<firstLanes, Lanes::none> (first, second, lag, from, to); break;
            case Lanes::some: runSpan<firstLanes, Lanes::some> (first, second, lag, from, to); break;
            case Lanes::every: runSpan<firstLanes, Lanes::every> (first, second, lag, from, to); break;
        }
    }

    /** The span's steps, each run's lanes as they are at its first step. */
    template <typename Run>
    ORVANT_AVX2_TARGET forcedinline void runSpan (Lanes firstLanes, Lanes secondLanes, Run& first, Run& second,
                                                  size_t lag, size_t from, size_t to) noexcept
    {
        switch (firstLanes)
        {
            case Lanes::none: runSpan<Lanes::none> (secondLanes, first, second, lag, from, to); break;
            case Lanes::some: runSpan<Lanes::some> (secondLanes, first, second, lag, from, to); break;
            case Lanes::every: runSpan<Lanes::every> (secondLanes, first, second, lag, from, to); break;
        }
    }
}

/** A run's registers: the coefficients, the states, the last step's outputs and the lanes' layout. */
struct BiquadPipeline::WideRun
{
    __m256 b0, b1, b2, a1, a2;
    __m256 state1, state2, previous;
    __m256i feed, stage, usedLanes, samples;
    __m256 firstStage;
    Fresh fresh;
    size_t count;
    Step* steps;

    ORVANT_AVX2_TARGET __m256 freshAt (size_t j) const noexcept
    {
        const size_t at = j * fresh.stride;
        const __m128 pair = _mm_unpacklo_ps (_mm_load_ss (fresh.left + at), _mm_load_ss (fresh.right + at));
        return _mm256_castps128_ps256 (_mm_movelh_ps (pair, pair));
    }

    /** Step j; everyLaneValid where every lane has a sample of this run. */
    template <bool everyLaneValid>
    ORVANT_AVX2_TARGET forcedinline void step (size_t j) noexcept
    {
        const __m256 sample = everyLaneValid || j < count ? freshAt (j) : _mm256_setzero_ps();
        // in[lane] = first stage ? the fresh sample : the output of the lane that feeds it
        __m256 out = _mm256_blendv_ps (_mm256_permutevar8x32_ps (previous, feed), sample, firstStage);
        __m256 next1 = state1, next2 = state2;
        biquadStep (out, next1, next2, b0, b1, b2, a1, a2);

        if constexpr (everyLaneValid)
        {
            state1 = next1;
            state2 = next2;
        }
        else
        {
            // Filling or draining: a lane moves on only with a sample of this run.
            const __m256i at = _mm256_set1_epi32 (static_cast<int> (j));
            const __m256i started = _mm256_andnot_si256 (_mm256_cmpgt_epi32 (stage, at), usedLanes);
            const __m256i notDone = _mm256_cmpgt_epi32 (samples, _mm256_sub_epi32 (at, stage));
            const __m256 valid = _mm256_castsi256_ps (_mm256_and_si256 (started, notDone));
            state1 = _mm256_blendv_ps (state1, next1, valid); // s1 = valid ? next1 : s1
            state2 = _mm256_blendv_ps (state2, next2, valid); // s2 = valid ? next2 : s2
        }

        previous = out;
        _mm256_storeu_ps (steps[j].data(), out);
    }

    Lanes lanesAt (size_t j, size_t numStages) const noexcept
    {
        if (j >= count + numStages - 1)
            return Lanes::none;

        return j + 1 >= numStages && j < count ? Lanes::every : Lanes::some;
    }
};

ORVANT_AVX2_TARGET forcedinline BiquadPipeline::WideRun BiquadPipeline::startWide (const Fresh& fresh, int count, Step* steps) const noexcept
{
    const __m256i stage = _mm256_load_si256 (reinterpret_cast<const __m256i*> (stageOfLane.data()));
    return { _mm256_load_ps (b0.data()), _mm256_load_ps (b1.data()), _mm256_load_ps (b2.data()),
             _mm256_load_ps (a1.data()), _mm256_load_ps (a2.data()),
             _mm256_load_ps (state1.data()), _mm256_load_ps (state2.data()), _mm256_setzero_ps(),
             _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (layout.feed.data())), stage,
             _mm256_cmpgt_epi32 (_mm256_set1_epi32 (static_cast<int> (layout.numStages)), stage),
             _mm256_set1_epi32 (count),
             _mm256_castsi256_ps (_mm256_cmpeq_epi32 (stage, _mm256_setzero_si256())),
             fresh, static_cast<size_t> (count), steps };
}

ORVANT_AVX2_TARGET void BiquadPipeline::finishWide (const WideRun& run) noexcept
{
    _mm256_store_ps (state1.data(), run.state1);
    _mm256_store_ps (state2.data(), run.state2);
}

ORVANT_AVX2_TARGET void BiquadPipeline::processWide (const float* left, const float* right, int count, Step* steps) noexcept
{
    if (count <= 0)
        return;

    auto r = startWide ({ left, right }, count, steps);
    const size_t filled = layout.numStages - 1, total = stepsFor (count);

    for (size_t j = 0; j < filled; ++j)
        r.step<false> (j);

    for (size_t j = filled; j < r.count; ++j)
        r.step<true> (j);

    for (size_t j = std::max (filled, r.count); j < total; ++j)
        r.step<false> (j);

    finishWide (r);
}

// The second run's step j - lag takes the first's last stage from row j - 1, which the first
// wrote a step before: within a step the two registers' chains are apart.
ORVANT_AVX2_TARGET void BiquadPipeline::processInSeriesWide (BiquadPipeline& first, BiquadPipeline& second, const Fresh& fresh,
                                                             int count, Step* firstSteps, Step* secondSteps) noexcept
{
    if (count <= 0)
        return;

    auto a = first.startWide (fresh, count, firstSteps);
    auto b = second.startWide (first.lastStageOf (firstSteps), count, secondSteps);

    const size_t n = a.count, firstStages = first.layout.numStages, secondStages = second.layout.numStages;
    const size_t lag = firstStages, end = lag + second.stepsFor (count);

    // Where either run's lanes change from some to every or back, or the run starts or ends; end
    // is the last of them.
    std::array<size_t, 8> bounds { 0, firstStages - 1, n, first.stepsFor (count),
                                   lag, lag + secondStages - 1, lag + n, end };
    std::sort (bounds.begin(), bounds.end());

    for (size_t k = 0; k + 1 < bounds.size(); ++k)
    {
        const size_t from = bounds[k], to = bounds[k + 1];

        if (from >= to)
            continue;

        const auto firstLanes = a.lanesAt (from, firstStages);
        const auto secondLanes = from < lag ? Lanes::none : b.lanesAt (from - lag, secondStages);
        runSpan (firstLanes, secondLanes, a, b, lag, from, to);
    }

    first.finishWide (a);
    second.finishWide (b);
}

// A stage's two lanes lie side by side in each row: two rows' pairs fill four lanes, and eight
// rows' pairs, in two registers, unzip into eight samples of each channel. Loads and shuffles, where
// gathers of one lane at a time cost more than the copying.
ORVANT_AVX2_TARGET size_t BiquadPipeline::takeLanesWide (const Step* rows, size_t lane, float* left, float* right, size_t count) noexcept
{
    const auto pairsOf = [rows, lane] (size_t first) ORVANT_AVX2_TARGET {
        const auto pairAt = [rows, lane] (size_t row) { return reinterpret_cast<const __m64*> (rows[row].data() + lane); };
        return _mm_loadh_pi (_mm_loadl_pi (_mm_setzero_ps(), pairAt (first)), pairAt (first + 1));
    };

    size_t i = 0;

    for (; i + 8 <= count; i += 8)
    {
        // Rows 0, 1, 4, 5 and rows 2, 3, 6, 7: each 128-bit half of a shuffle takes two from each.
        const __m256 evenPairs = _mm256_insertf128_ps (_mm256_castps128_ps256 (pairsOf (i)), pairsOf (i + 4), 1);
        const __m256 oddPairs = _mm256_insertf128_ps (_mm256_castps128_ps256 (pairsOf (i + 2)), pairsOf (i + 6), 1);
        _mm256_storeu_ps (left + i, _mm256_shuffle_ps (evenPairs, oddPairs, _MM_SHUFFLE (2, 0, 2, 0)));
        _mm256_storeu_ps (right + i, _mm256_shuffle_ps (evenPairs, oddPairs, _MM_SHUFFLE (3, 1, 3, 1)));
    }

    return i;
}
#endif

} // namespace orvant
