#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include "Biquad.h"
#include "DelayRing.h"
#include "LagrangeDelay.h"
#include "WideVectors.h"

#include <array>
#include <vector>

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

    /** The engine runs in chunks of at most this many samples, and never more than the
        shortest line in the loop, so each chunk's line reads are all written already. */
    static constexpr int maximumChunkSamples = 256;
    /** A chunk's worth of samples per line, line by line: loops over time run side by side. */
    using ChunkLanes = std::array<std::array<float, maximumChunkSamples>, numLines>;
    using ChunkSignal = std::array<float, maximumChunkSamples>;
    /** The same, sample by sample: a lane per line. */
    using SamplesOfLanes = std::array<Vector, maximumChunkSamples>;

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

    using DelayRing = ::DelayRing;

    /** Sixteen parallel delay lines followed by an orthonormal 16-point Hadamard mix. */
    class DiffusionStep
    {
    public:
        /** A step whose lines all carry the same signal keeps it once, in one ring. */
        enum class Input { perLine, sameOnEveryLine };

        void prepare (const juce::dsp::ProcessSpec& spec, const std::array<size_t, numLines>& lengths, Input input = Input::perLine);
        void reset();
        /** Reads every line, then writes x into it; x becomes the mixed reads. */
        void process (Vector& x) noexcept;
        /** As process() for each of count samples in turn, giving the reads before their mix. */
        void processUnmixed (const ChunkLanes& in, ChunkLanes& reads, int count) noexcept;
        /** The reads of process() with the same input on every line, before their mix; for a
            step prepared for it. */
        void readUniform (const float* in, ChunkLanes& reads, int count) noexcept;
        /** As process(), taking the step before's reads and mixing them as they are written, and
            giving its own reads before their mix. */
        void processReads (const ChunkLanes& previousReads, ChunkLanes& reads, int count) noexcept;
        /** Where each line's next count samples go, one straight run short of its ring's last
            sample, for a caller to write them and then call readWrittenAhead(); false, and
            nothing set, where they would not be. count may run past the chunk, up to a whole
            chunk: the rings have room for that ahead of their reads. */
        bool straightWrite (size_t count, std::array<float*, numLines>& lines) noexcept;
        /** processUnmixed()'s reads, once the caller has written the chunk where straightWrite() said. */
        void readWrittenAhead (ChunkLanes& reads, int count) noexcept;
        /** H4 ⊗ H4 scaled by 1/4: orthonormal and its own inverse. */
        static void applyHadamard16 (Vector& x) noexcept;
        /** applyHadamard16 on each of count samples. */
        static void applyHadamard16 (ChunkLanes& x, int count) noexcept;
        /** The mix of count samples of in from from on, sample k into out[line][k]; out may be in. */
        static void applyHadamard16 (const ChunkLanes& in, size_t from, size_t count, const std::array<float*, numLines>& out) noexcept;
        /** As that from the first sample, NaN and infinity given as zero. */
        static void applyHadamard16Finite (const ChunkLanes& in, size_t count, const std::array<float*, numLines>& out) noexcept;

    private:
        /** The lines' rings, each with a copy of its last sample before its first and of its
            first samples after its end, as a ring has. */
        float* lineRing (size_t line) noexcept { return lineRings.data() + line * lineStride + 1; }
        const float* lineRing (size_t line) const noexcept { return lineRings.data() + line * lineStride + 1; }
        /** Calls write (from, length, to) for the pieces of the next count samples that do not
            cross the rings' end (to: where in each ring the piece starts), then moves on past them. */
        template <typename WritePiece>
        forcedinline void writeInPieces (int count, WritePiece&& write) noexcept;
        /** After a write of length samples from index on in every ring: their copies after the
            rings' end, for those among the rings' first samples. */
        void renewLineCopies (size_t index, size_t length) noexcept;
        void writeLines (const ChunkLanes& in, int count) noexcept;
        void writeMixedLines (const ChunkLanes& previousReads, int count) noexcept;
        /** Each line's reads at count write positions from start on. */
        void readLines (size_t start, ChunkLanes& out, int count) const noexcept;

        // Every line takes a sample each time, so the lines share one write position and rings
        // of one size, side by side: a chunk finds its place in them once for all sixteen.
        std::vector<float> lineRings;
        size_t lineStride = 0, lineMask = 0, linePosition = 0, lineCopied = 0;
        DelayRing sharedDelay;                    // or one signal read at every line's tap
        std::array<DelayRing::Tap, numLines> taps {};
        DelayRing::Tap shortestTap;

        struct ReadSharedTaps;
    };

    /** One line of the network with its random-walk position. */
    class FDNDelayLine
    {
    public:
        void prepare (const juce::dsp::ProcessSpec& spec, size_t length);
        void reset();

        DelayRing delay;
        float baseDelay = 0.0f;
        float walk = 0.0f;
    };

    /** The lines' fixed tone filters (a low shelf, a peak and the damping high shelf on every
        line) as one bank with a lane per line. Each lane computes exactly what the framework's
        second-order filter (transposed direct form II) computes, so the loops over the sixteen
        lanes can run side by side. */
    class LineFilterBank
    {
    public:
        enum SectionIndex : size_t { lowShelf, peak, highShelf, numSections };

        /** Sets a section's coefficients on every line: the framework's normalised b0, b1, b2, a1, a2. */
        void setSection (size_t section, const juce::dsp::IIR::Coefficients<float>& coefficients) noexcept;
        void reset() noexcept;
        /** Runs each lane through the low shelf, the peak and the high shelf, in place. */
        void process (Vector& x) noexcept;

    private:
        friend class FDNReverb;   // its eight-wide kernel runs the sections in place

        struct Section
        {
            Vector b0 {}, b1 {}, b2 {}, a1 {}, a2 {};
            Vector state1 {}, state2 {};
        };

        std::array<Section, numSections> sections;
    };

    /** One early reflection: a tap and a gain per side, read from the ring of the pre-delayed
        input that every reflection shares. */
    class EarlyReflection
    {
    public:
        /** Sizes a ring for the reflections at this rate; allocates. */
        static void prepareRing (DelayRing& ring, const juce::dsp::ProcessSpec& spec);
        void prepare (const DelayRing& ring, const juce::dsp::ProcessSpec& spec, float leftMs, float rightMs, float leftGainIn, float rightGainIn);

        DelayRing::Tap leftTap, rightTap;
        float leftGain = 0.0f;
        float rightGain = 0.0f;
    };

    FDNReverb();

    /** Sizes every line for the sample rate; an unusable ProcessSpec changes nothing. */
    void prepare (const juce::dsp::ProcessSpec& spec);
    /** Clears signal memory only: settings, walk positions and the random sequence go on. */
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
    /** How many of the available samples the next chunk takes. */
    int chunkLength (int available) const noexcept;
    /** Reads the chunk's samples from the loop's lines, moving the walks where they are due. */
    void readLoopLines (int count);
    /** The loop lines' reads of a run that the walks do not move in, done samples into the chunk. */
    void readLoopLinesAhead (int done, int run) noexcept;
    struct LoopLineRuns;
    void processChunk (float* left, float* right, int count, float width);
    /** The input's finite samples, high-passed, into their mid. */
    void takeInput (const float* left, const float* right, int count) noexcept;
    void diffuseInput (int count);
    void earlyReflectionsOf (const float* in, int count);
    struct AddReflections;
    void runFeedbackLoop (int count);
    /** The filtered lines, gained, through the feedback matrix and its limit, with the
        diffused input and the polarities: the loop's next writes, into out's lines (whole blocks
        of samples, so up to seven past count). */
    void mixLinesAndAddInput (int count, const std::array<float*, numLines>& out) noexcept;
   #if ORVANT_AVX2_KERNELS
    void mixLinesAndAddInputWide (int count, const std::array<float*, numLines>& out) noexcept;
   #endif
    /** Where the matrix's blocks of samples end for a chunk of count. */
    static size_t matrixBlocksEnd (int count) noexcept;
    /** Sample by sample, a lane per line: the line filters, between the guards against NaN and
        infinity, in place of the lines. */
    void filterLines (int count) noexcept;
   #if ORVANT_AVX2_KERNELS
    void filterLinesWide (int count) noexcept;
   #endif
    /** The loop's next samples, the feedback step's reads (in lanesA) once mixed, into its
        lines, NaN and infinity as zero. */
    void writeLoopLines (int count) noexcept;
    /** The filtered lines' sums, the even lines' into the left, the odd into the right. */
    void sumLateLines (int count) noexcept;
    static void zeroNonFiniteLanes (Vector& x) noexcept;
    static void transpose (const ChunkLanes& lanes, SamplesOfLanes& samples, size_t count) noexcept;
    static void transpose (const SamplesOfLanes& samples, ChunkLanes& lanes, size_t count) noexcept;
    void mixOutput (float* left, float* right, int count, float width);
    /** The late sums, scaled and widened: what the output high-pass takes, for both sides. */
    void widenLateSums (int count, float width) noexcept;
    void clipToOutput (float* left, float* right, int count) const noexcept;
    /** Moves the walks every 129th call; true when they moved. */
    bool updateRandomWalks();
    void applyWalkedDelays() noexcept;

    double sampleRate = 44100.0;
    LagrangeDelay preDelayLine;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> preDelaySamples { 0.0f };
    std::array<DiffusionStep, numDiffusionSteps> diffusionSteps;
    DiffusionStep feedbackDiffusionStep;   // step 0's second pass, on the feedback vector
    std::array<FDNDelayLine, numLines> delayLines;
    LineFilterBank lineFilters;
    juce::dsp::IIR::Coefficients<float>::Ptr dampingCoefficients;   // made in prepare, rewritten in place
    std::array<Vector, numLines> feedbackMatrix {};
    /** The matrix product runs over this many samples at once. */
    static constexpr size_t matrixBlock = 8;
    static constexpr size_t matrixRowsAtOnce = 4;
    // [k][l]: every entry repeated for each sample of a block, so the product reads it whole.
    alignas (32) std::array<std::array<std::array<float, matrixBlock>, numLines>, numLines> feedbackMatrixSplat {};
    alignas (16) Vector feedbackGains {};
    DelayRing earlyRing;   // the pre-delayed input, read by every reflection
    std::array<EarlyReflection, numEarlyReflections> earlyReflections;
    DelayRing::Tap shortestEarlyTap;
    StereoBiquad earlyLowPass;
    float erGain = 0.05f;
    StereoBiquad inputHighPass;
    Biquad outputHighPass;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> stereoWidth { 1.0f };
    float lastDecayTime = -1.0f;
    juce::Random walkRandom { 12345 };
    int walkUpdateCounter = 0;
    bool walkedDelaysStale = true;   // the lines' delays must follow their walks again
    float walkExcursion = 0.0f;   // samples; set with the rate in prepare
    int loopReadable = 1;   // the shortest delay a loop line can walk to, whole samples: a chunk never reads past its writes
    bool wideLanes = false;   // the eight-wide kernels run, where the processor has them

    // A chunk's signals, stage by stage.
    ChunkSignal inputLeft {}, inputRight {}, inputMid {}, preDelayed {}, earlyLeft {}, earlyRight {}, lateLeft {}, lateRight {};
    ChunkLanes diffused {}, lanesA {}, lanesB {};
    SamplesOfLanes linesBySample {};
};
