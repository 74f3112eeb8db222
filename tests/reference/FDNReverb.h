// The engine and stages as they first landed, one sample at a time: the reference the
// product's fast forms must match sample for sample. Built only into the tests.
#pragma once

#include "LagrangeDelayLine.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>

namespace reference
{

/** Soft clipper used on the engine's output: x (27 + x²) / (27 + 9 x²), saturating at ±3. */
float fastTanh (float x) noexcept;

/** The reverb engine: a 16-line feedback delay network behind Hadamard diffusion, with
    twelve early-reflection taps. Replaces channels 0 and 1 with the wet signal.
    process() never allocates, locks or makes a system call. */
class FDNReverb
{
public:
    static constexpr size_t numLines = 16;
    static constexpr size_t numDiffusionSteps = 3;
    static constexpr size_t numEarlyReflections = 12;

    using Vector = std::array<float, numLines>;
    using LinearDelay = juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear>;
    using Filter = juce::dsp::IIR::Filter<float>;

    /** Main line lengths, in samples at 48 kHz. */
    static constexpr std::array<size_t, numLines> fdnDelayLengths {
        1009, 1132, 1270, 1425, 1599, 1794, 2012, 2257, 2532, 2841, 3187, 3575, 4011, 4500, 5049, 5664 };

    static constexpr std::array<float, numLines> fdnPolarities {
        1.0f, -1.0f, 1.0f, 1.0f, -1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f, -1.0f, 1.0f, 1.0f, -1.0f, 1.0f, -1.0f };

    /** Per diffusion step, one delay per line, in samples at 48 kHz. */
    static constexpr std::array<std::array<size_t, numLines>, numDiffusionSteps> diffusionDelayTimes {{
        { 96, 120, 144, 168, 192, 216, 240, 264, 288, 312, 336, 360, 384, 108, 156, 204 },
        { 480, 720, 960, 1200, 1440, 1680, 1920, 2160, 2400, 640, 1120, 1600, 800, 1360, 1840, 2080 },
        { 960, 1440, 1920, 2400, 2880, 3360, 3840, 4320, 4800, 1280, 2240, 3200, 1600, 2720, 3680, 4160 },
    }};

    /** Early-reflection taps: left ms, right ms, left gains, right gains. */
    static constexpr std::array<std::array<float, numEarlyReflections>, 4> universalERPattern {{
        { 0.3f, 0.8f, 1.5f, 2.4f, 3.5f, 4.8f, 6.2f, 7.8f, 9.5f, 11.3f, 13.2f, 15.0f },
        { 0.5f, 1.1f, 1.9f, 2.9f, 4.1f, 5.5f, 7.0f, 8.7f, 10.5f, 12.4f, 14.4f, 16.5f },
        { 0.30f, 0.27f, 0.24f, 0.21f, 0.18f, 0.15f, 0.12f, 0.09f, 0.07f, 0.05f, 0.03f, 0.02f },
        { 0.28f, 0.25f, 0.22f, 0.19f, 0.16f, 0.13f, 0.10f, 0.08f, 0.06f, 0.04f, 0.03f, 0.02f },
    }};

    /** Sixteen parallel delay lines followed by an orthonormal 16-point Hadamard mix. */
    class DiffusionStep
    {
    public:
        void prepare (const juce::dsp::ProcessSpec& spec, const std::array<size_t, numLines>& lengths);
        void reset();
        /** Reads every line, then writes x into it; x becomes the mixed reads. */
        void process (Vector& x);
        /** H4 ⊗ H4 scaled by 1/4: orthonormal and its own inverse. */
        static void applyHadamard16 (Vector& x) noexcept;

    private:
        std::array<LinearDelay, numLines> delay;
    };

    /** One line of the network with its fixed tone filters and its random-walk position. */
    class FDNDelayLine
    {
    public:
        void prepare (const juce::dsp::ProcessSpec& spec, size_t length);
        void reset();

        LinearDelay delay;
        Filter lowShelf, peak, highShelf;
        float baseDelay = 0.0f;
        float walk = 0.0f;
    };

    /** One early-reflection tap: a delay and a gain per side. */
    class EarlyReflection
    {
    public:
        void prepare (const juce::dsp::ProcessSpec& spec, float leftMs, float rightMs, float leftGainIn, float rightGainIn);
        void reset();

        LinearDelay leftDelay, rightDelay;
        float leftGain = 0.0f;
        float rightGain = 0.0f;
    };

    FDNReverb();

    /** Sizes every line for the sample rate; an unusable ProcessSpec changes nothing. */
    void prepare (const juce::dsp::ProcessSpec& spec);
    /** Clears signal memory and starts the lines' walks again; the settings stay. */
    void reset();
    /** Replaces channels 0 and 1 with the wet signal; other channels and mono buffers are untouched. */
    void process (juce::AudioBuffer<float>& buffer);

    void setDecayTime (float seconds);
    void setDamping (float amount);
    void setPreDelay (float milliseconds);
    void setStereoWidth (float width);

    size_t scaleDelayTime (size_t samplesAt48k) const;

    /** The delay a line asks for at a walk position: the walk moves it by up to excursion
        either way, and the line (its maximum is its length) clamps the longer half away. */
    static float walkedDelay (float baseDelay, float walk, float excursion) noexcept;

    // Inspection, for tests and diagnostics.
    float getLineLength (size_t line) const noexcept { return delayLines[line].baseDelay; }
    float getWalkPosition (size_t line) const noexcept { return delayLines[line].walk; }
    float getFeedbackGain (size_t line) const noexcept { return feedbackGains[line]; }
    float getFeedbackMatrixEntry (size_t row, size_t column) const noexcept { return feedbackMatrix[row][column]; }
    float getPreDelaySamples() const noexcept { return preDelaySamples.getTargetValue(); }

private:
    void updateFeedbackMatrix();
    void configureERTaps();
    void processSample (float& left, float& right, float width);
    void updateRandomWalks();

    double sampleRate = 44100.0;
    LagrangeDelayLine preDelayLine;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> preDelaySamples { 0.0f };
    std::array<DiffusionStep, numDiffusionSteps> diffusionSteps;
    DiffusionStep feedbackDiffusionStep;   // step 0's second pass, on the feedback vector
    std::array<FDNDelayLine, numLines> delayLines;
    std::array<Vector, numLines> feedbackMatrix {};
    Vector feedbackGains {};
    std::array<EarlyReflection, numEarlyReflections> earlyReflections;
    Filter erLowPassLeft, erLowPassRight;
    float erGain = 0.05f;
    Filter inputHighPassLeft, inputHighPassRight;
    Filter outputHighPass;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> stereoWidth { 1.0f };
    float lastDecayTime = -1.0f;
    static constexpr juce::int64 walkSeed = 12345;
    juce::Random walkRandom { walkSeed };
    bool dormant = true;
    int walkUpdateCounter = 0;
    float walkExcursion = 0.0f;   // samples; set with the rate in prepare
};
} // namespace reference
