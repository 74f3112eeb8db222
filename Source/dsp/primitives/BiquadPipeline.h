#pragma once

#include <juce_dsp/juce_dsp.h>

#include "dsp/vectors/WideVectors.h"

#include <array>

namespace orvant
{

/** Second-order filters in series, run as a pipeline across the eight lanes of one register:
    the lanes are grouped into stages, and at step j stage k works on sample j - k, taking what
    the lanes named in its feed gave out at step j - 1. A chain of stages then costs one
    register's operations per sample instead of one per stage. Each lane computes exactly what
    a Biquad computes, in the same order; lanes past the stages are unused.

    The first stage's lanes take the new sample, left, right, left, right. */
class BiquadPipeline
{
public:
    static constexpr size_t numLanes = 8;

    /** One step's outputs, lane by lane. */
    using Step = std::array<float, numLanes>;

    struct Layout
    {
        size_t lanesPerStage = 2;
        size_t numStages = 1;
        /** For each lane past the first stage, the lane of the previous step's output it takes. */
        std::array<int, numLanes> feed {};
    };

    explicit BiquadPipeline (Layout chosenLayout) noexcept;

    void setCoefficients (size_t lane, const juce::dsp::IIR::Coefficients<float>& coefficients) noexcept;
    void reset() noexcept;

    /** How many steps a run of count samples takes: the pipeline fills and drains in every run. */
    size_t stepsFor (int count) const noexcept { return static_cast<size_t> (count) + layout.numStages - 1; }

    /** Runs count samples of left and right through every stage; steps receives stepsFor (count)
        rows, in which stage k's outputs for sample i are in row i + k. */
    void process (const float* left, const float* right, int count, Step* steps) noexcept;

    /** first.process(), and second.process() on first's last stage (its first two lanes), in one
        run: the two registers' chains run in each other's waits, second one step behind. Each
        pipeline's rows are what its own process() gives; firstSteps needs first.stepsFor (count)
        rows, secondSteps second.stepsFor (count). */
    static void processInSeries (BiquadPipeline& first, BiquadPipeline& second, const float* left, const float* right,
                                 int count, Step* firstSteps, Step* secondSteps) noexcept;

    /** Stage stage's outputs for count samples (its first two lanes), from the rows process()
        filled, as a left and a right run. */
    void takeStage (const Step* steps, size_t stage, float* left, float* right, int count) const noexcept;

    /** The lanes' coefficients and states, for a loop that runs the pipeline's steps beside other
        work; it leaves the states where the pipeline's own run would. */
    struct LaneValues
    {
        const Step &b0, &b1, &b2, &a1, &a2;
        Step &state1, &state2;
        const std::array<int, numLanes>& stageOfLane; // an unused lane's stage is numLanes
    };
    LaneValues laneValues() noexcept { return { b0, b1, b2, a1, a2, state1, state2, stageOfLane }; }

private:
    /** Where the first stage's samples come from: sample i's left at left[i * stride]. */
    struct Fresh
    {
        const float* left;
        const float* right;
        size_t stride = 1;
    };

    /** The last stage's outputs in rows a run of this pipeline filled, as another's samples. */
    Fresh lastStageOf (const Step* steps) const noexcept;

    /** The same, without the eight-wide registers, whatever the processor has. */
    void processPortably (const Fresh& fresh, int count, Step* steps) noexcept;
#if ORVANT_AVX2_KERNELS
    struct WideRun;
    WideRun startWide (const Fresh& fresh, int count, Step* steps) const noexcept;
    void finishWide (const WideRun& run) noexcept;
    void processWide (const float* left, const float* right, int count, Step* steps) noexcept;
    static void processInSeriesWide (BiquadPipeline& first, BiquadPipeline& second, const Fresh& fresh,
                                     int count, Step* firstSteps, Step* secondSteps) noexcept;
    /** takeStage's whole groups of eight samples; returns how many it took. */
    static size_t takeLanesWide (const Step* rows, size_t lane, float* left, float* right, size_t count) noexcept;
#endif

    Layout layout;
    /** Lane by lane: the stage it belongs to, or numLanes for an unused lane. */
    alignas (32) std::array<int, numLanes> stageOfLane {};
    alignas (32) Step b0 {}, b1 {}, b2 {}, a1 {}, a2 {}, state1 {}, state2 {};
    bool wide = false;
};

} // namespace orvant
