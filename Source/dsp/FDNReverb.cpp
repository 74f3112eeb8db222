#include "FDNReverb.h"
#include "WideKernels.h"
#include "Finite.h"
#include "WideVectors.h"

#include <cstring>

#if JUCE_USE_SSE_INTRINSICS
 #include <emmintrin.h>
 #include <xmmintrin.h>
#endif

#if ORVANT_AVX2_KERNELS
 #include <immintrin.h>
#endif

#include <cmath>
#include <limits>

namespace
{
    using Coefficients = juce::dsp::IIR::Coefficients<float>;
    using ArrayCoefficients = juce::dsp::IIR::ArrayCoefficients<float>;

    constexpr double referenceRate = 48000.0;
    constexpr int preDelayMaximumSamples = 8820;
    constexpr int lineAdjustmentRange = 21;    // nextInt (21) - 10: -10..+10 samples
    constexpr int lineAdjustmentOffset = 10;
    constexpr float initialDecaySeconds = 10.0f;
    constexpr float decayChangeThreshold = 0.01f;
    constexpr float minimumDecaySeconds = 0.1f, maximumDecaySeconds = 30.0f;
    constexpr float lnOneThousandth = -6.9078f;  // -60 dB
    constexpr float maximumFeedbackGain = 0.99f;
    constexpr float fullDampingDb = -13.0f;

    constexpr float inputHighPassHz = 20.0f, outputHighPassHz = 80.0f, erLowPassHz = 6000.0f;
    constexpr float lowShelfHz = 1020.0f, peakHz = 2500.0f, dampingShelfHz = 3500.0f;
    constexpr float shelfQ = 0.707f, peakQ = 1.0f, unityGain = 1.0f;

    constexpr float erMaximumSeconds = 0.015f;
    constexpr juce::uint32 erSpecBlockSize = 512;

    constexpr float inputScale = 0.1f;
    constexpr float matrixLimit = 100.0f;
    constexpr float outputDrive = 0.85f;
    constexpr float lateGain = 5.0f;
    const float inverseSqrtEight = 1.0f / std::sqrt (8.0f);

    constexpr int walkPacing = 128;          // a walk moves once every 129 samples
    constexpr float walkStep = 0.003f;
    constexpr float walkExcursionSeconds = 0.0014f;

    constexpr size_t feedbackSharedStep = 0;   // the diffusion step run on the input and on the feedback
    constexpr size_t inputStep = 1;            // the first step the input meets, the same on every line
}

float fastTanh (float x) noexcept
{
    if (x < -3.0f)
        return -1.0f;

    if (x > 3.0f)
        return 1.0f;

    return x * (27.0f + x * x) / (27.0f + 9.0f * x * x);
}

//==============================================================================
void FDNReverb::DiffusionStep::prepare (const juce::dsp::ProcessSpec& spec, const std::array<size_t, numLines>& lengths, Input input)
{
    juce::ignoreUnused (spec);
    const auto longest = *std::max_element (lengths.begin(), lengths.end());

    if (input == Input::sameOnEveryLine)
    {
        sharedDelay.setMaximumDelay (static_cast<int> (longest), maximumChunkSamples);

        for (size_t j = 0; j < numLines; ++j)
            taps[j] = sharedDelay.tapAt (static_cast<float> (lengths[j]));

        shortestTap = *std::min_element (taps.begin(), taps.end(), [] (const auto& a, const auto& b) { return a.whole < b.whole; });
        return;
    }

    // Room for the longest delay and a whole chunk written ahead of its reads.
    const auto size = static_cast<size_t> (juce::nextPowerOfTwo (static_cast<int> (longest) + 2 + maximumChunkSamples));
    lineCopied = juce::jmin (size, DelayRing::copiedSamples);
    jassert (lineCopied >= static_cast<size_t> (maximumChunkSamples));   // a chunk's reads are one run
    lineStride = 1 + size + lineCopied;
    lineMask = size - 1;
    lineRings.assign (lineStride * numLines, 0.0f);
    linePosition = 0;

    for (size_t j = 0; j < numLines; ++j)
    {
        jassert (lengths[j] >= 1);   // each chunk is written before it is read
        taps[j] = { lengths[j], 0.0f };
    }
}

void FDNReverb::DiffusionStep::reset()
{
    std::fill (lineRings.begin(), lineRings.end(), 0.0f);
    linePosition = 0;
    sharedDelay.clear();
}

void FDNReverb::DiffusionStep::process (Vector& x) noexcept
{
    Vector out;

    // Read before write, so a line of length t returns the value written t writes earlier.
    for (size_t j = 0; j < numLines; ++j)
    {
        const float* ring = lineRing (j);
        const float newer = ring[(linePosition - taps[j].whole) & lineMask];
        const float older = ring[(linePosition - taps[j].whole - 1) & lineMask];
        out[j] = newer + taps[j].fraction * (older - newer);
    }

    const size_t index = linePosition & lineMask;

    for (size_t j = 0; j < numLines; ++j)
    {
        float* ring = lineRing (j);
        ring[index] = x[j];
        ring[-1] = ring[lineMask];
    }

    renewLineCopies (index, 1);
    ++linePosition;
    applyHadamard16 (out);
    x = out;
}

// A functor, not a lambda: a lambda's body is a function of its own, built for the baseline
// processor unless the compiler inlines it, where this one is forced inline into readUniform's build.
struct FDNReverb::DiffusionStep::ReadSharedTaps
{
    const DiffusionStep& step;
    ChunkLanes& reads;

    /** The taps' reads of run samples from ring position from on, into the reads from offset on. */
    struct Runs
    {
        const DiffusionStep& step;
        ChunkLanes& reads;
        size_t from;
        int offset, run;

        forcedinline const float* straight (size_t j) const noexcept { return step.sharedDelay.straightRead (step.taps[j], from, run); }
        forcedinline float fraction (size_t j) const noexcept { return step.taps[j].fraction; }
        forcedinline float* out (size_t j) const noexcept { return reads[j].data() + offset; }
        forcedinline void readAlone (size_t j) const noexcept { step.sharedDelay.readTap (step.taps[j], from, out (j), run); }
    };

    forcedinline void operator() (size_t from, int offset, int run) const noexcept
    {
        DelayRing::interpolateInGroups<numLines> (Runs { step, reads, from, offset, run }, run);
    }
};

ORVANT_WIDE_VECTORS void FDNReverb::DiffusionStep::readUniform (const float* in, ChunkLanes& reads, int count) noexcept
{
    sharedDelay.writeAndRead (in, count, shortestTap, ReadSharedTaps { *this, reads });
}

void FDNReverb::DiffusionStep::processUnmixed (const ChunkLanes& in, ChunkLanes& reads, int count) noexcept
{
    // Every delay is a sample or more, so the chunk can be written before any of it is read.
    const size_t start = linePosition;
    writeLines (in, count);
    readLines (start, reads, count);
}

bool FDNReverb::DiffusionStep::straightWrite (size_t count, std::array<float*, numLines>& lines) noexcept
{
    const size_t first = linePosition & lineMask;

    if (first + count > lineMask)
        return false;

    for (size_t j = 0; j < numLines; ++j)
        lines[j] = lineRing (j) + first;

    return true;
}

void FDNReverb::DiffusionStep::readWrittenAhead (ChunkLanes& reads, int count) noexcept
{
    const size_t start = linePosition;
    renewLineCopies (start & lineMask, static_cast<size_t> (count));
    linePosition += static_cast<size_t> (count);
    readLines (start, reads, count);
}

void FDNReverb::DiffusionStep::processReads (const ChunkLanes& previousReads, ChunkLanes& reads, int count) noexcept
{
    const size_t start = linePosition;
    writeMixedLines (previousReads, count);
    readLines (start, reads, count);
}

void FDNReverb::DiffusionStep::renewLineCopies (size_t index, size_t length) noexcept
{
    if (index >= lineCopied)
        return;

    const size_t copies = juce::jmin (length, lineCopied - index);

    for (size_t j = 0; j < numLines; ++j)
        std::copy_n (lineRing (j) + index, copies, lineRing (j) + lineMask + 1 + index);
}

template <typename WritePiece>
forcedinline void FDNReverb::DiffusionStep::writeInPieces (int count, WritePiece&& write) noexcept
{
    const auto n = static_cast<size_t> (count);
    const size_t first = linePosition & lineMask;
    const size_t head = juce::jmin (n, lineMask + 1 - first);
    write (size_t { 0 }, head, first);
    renewLineCopies (first, head);

    if (first + n > lineMask)
    {
        write (head, n - head, size_t { 0 });
        renewLineCopies (0, n - head);

        for (size_t j = 0; j < numLines; ++j)
            lineRing (j)[-1] = lineRing (j)[lineMask];
    }

    linePosition += n;
}

void FDNReverb::DiffusionStep::writeMixedLines (const ChunkLanes& previousReads, int count) noexcept
{
    writeInPieces (count, [this, &previousReads] (size_t from, size_t length, size_t to)
    {
        std::array<float*, numLines> lines;

        for (size_t j = 0; j < numLines; ++j)
            lines[j] = lineRing (j) + to;

        applyHadamard16 (previousReads, from, length, lines);
    });
}

void FDNReverb::DiffusionStep::writeLines (const ChunkLanes& in, int count) noexcept
{
    writeInPieces (count, [this, &in] (size_t from, size_t length, size_t to)
    {
        for (size_t j = 0; j < numLines; ++j)
            std::copy_n (in[j].data() + from, length, lineRing (j) + to);
    });
}

ORVANT_WIDE_VECTORS void FDNReverb::DiffusionStep::readLines (size_t start, ChunkLanes& out, int count) const noexcept
{
    // The copies after the rings' end make every line's reads one straight run.
    jassert (static_cast<size_t> (count) <= lineCopied);

    ORVANT_UNROLLED
    for (size_t group = 0; group < numLines; group += DelayRing::runsAtOnce)
    {
        std::array<const float*, DelayRing::runsAtOnce> newest;
        std::array<float, DelayRing::runsAtOnce> fractions;
        std::array<float*, DelayRing::runsAtOnce> to;

        ORVANT_UNROLLED
        for (size_t r = 0; r < DelayRing::runsAtOnce; ++r)
        {
            newest[r] = lineRing (group + r) + ((start - taps[group + r].whole) & lineMask);
            fractions[r] = taps[group + r].fraction;
            to[r] = out[group + r].data();
        }

        DelayRing::interpolateRuns (newest, fractions, to, count);
    }
}

namespace
{
    template <typename Value>
    using Four = std::array<Value, 4>;

    /** One H4 stage on four values, each output summed left to right as the plain form does. */
    template <typename Value>
    forcedinline Four<Value> hadamard4 (const Value& w0, const Value& w1, const Value& w2, const Value& w3) noexcept
    {
        const Value sum01 = w0 + w1, difference01 = w0 - w1;
        return { (sum01 + w2) + w3, (difference01 + w2) - w3, (sum01 - w2) - w3, (difference01 - w2) + w3 };
    }

    /** H4 ⊗ H4 scaled by 1/4, both stages at once, as the one-sample form computes it. */
    template <typename Value>
    forcedinline std::array<Value, 16> hadamard16 (const std::array<Value, 16>& w) noexcept
    {
        std::array<Four<Value>, 4> rows;

        ORVANT_UNROLLED
        for (size_t g = 0; g < 4; ++g)
            rows[g] = hadamard4 (w[4 * g], w[4 * g + 1], w[4 * g + 2], w[4 * g + 3]);

        std::array<Value, 16> mixed;

        ORVANT_UNROLLED
        for (size_t c = 0; c < 4; ++c)
        {
            const auto column = hadamard4 (rows[0][c], rows[1][c], rows[2][c], rows[3][c]);

            ORVANT_UNROLLED
            for (size_t k = 0; k < 4; ++k)
                mixed[c + 4 * k] = column[k] * 0.25f;
        }

        return mixed;
    }

    /** The mix of count samples of in from from on, sample k into out[line][k], NaN and infinity
        as zero where finiteOnly. Each sample's sixteen inputs are read before its outputs land,
        so out may be in itself. */
    template <bool finiteOnly, typename Lanes, size_t numLines>
    forcedinline void mixLanes (const Lanes& in, size_t from, size_t count, const std::array<float*, numLines>& out) noexcept
    {
        size_t k = 0;

       #if ORVANT_EIGHT_SAMPLE_VECTORS
        for (; k + 8 <= count; k += 8)
        {
            std::array<EightSamples, numLines> w;

            ORVANT_UNROLLED
            for (size_t j = 0; j < numLines; ++j)
                std::memcpy (&w[j], in[j].data() + from + k, sizeof (EightSamples));

            auto mixed = hadamard16 (w);

            ORVANT_UNROLLED
            for (size_t j = 0; j < numLines; ++j)
            {
                if constexpr (finiteOnly)
                    zeroNonFinite (mixed[j]);

                std::memcpy (out[j] + k, &mixed[j], sizeof (EightSamples));
            }
        }
       #endif

        for (; k < count; ++k)
        {
            std::array<float, numLines> w;

            for (size_t j = 0; j < numLines; ++j)
                w[j] = in[j][from + k];

            const auto mixed = hadamard16 (w);

            for (size_t j = 0; j < numLines; ++j)
                out[j][k] = finiteOnly ? finiteOrZero (mixed[j]) : mixed[j];
        }
    }
}

ORVANT_WIDE_VECTORS void FDNReverb::DiffusionStep::applyHadamard16 (const ChunkLanes& in, size_t from, size_t count,
                                                                   const std::array<float*, numLines>& out) noexcept
{
    mixLanes<false> (in, from, count, out);
}

ORVANT_WIDE_VECTORS void FDNReverb::DiffusionStep::applyHadamard16Finite (const ChunkLanes& in, size_t count,
                                                                         const std::array<float*, numLines>& out) noexcept
{
    mixLanes<true> (in, 0, count, out);
}

void FDNReverb::DiffusionStep::applyHadamard16 (ChunkLanes& x, int count) noexcept
{
    std::array<float*, numLines> lanes;

    for (size_t j = 0; j < numLines; ++j)
        lanes[j] = x[j].data();

    applyHadamard16 (x, 0, static_cast<size_t> (count), lanes);
}

void FDNReverb::DiffusionStep::applyHadamard16 (Vector& x) noexcept
{
    Vector t;

    for (size_t g = 0; g < 4; ++g)
    {
        const float w0 = x[4 * g], w1 = x[4 * g + 1], w2 = x[4 * g + 2], w3 = x[4 * g + 3];
        t[4 * g] = w0 + w1 + w2 + w3;
        t[4 * g + 1] = w0 - w1 + w2 - w3;
        t[4 * g + 2] = w0 + w1 - w2 - w3;
        t[4 * g + 3] = w0 - w1 - w2 + w3;
    }

    for (size_t j = 0; j < 4; ++j)
    {
        const float w0 = t[j], w1 = t[j + 4], w2 = t[j + 8], w3 = t[j + 12];
        x[j] = w0 + w1 + w2 + w3;
        x[j + 4] = w0 - w1 + w2 - w3;
        x[j + 8] = w0 + w1 - w2 - w3;
        x[j + 12] = w0 - w1 - w2 + w3;
    }

    for (auto& value : x)
        value *= 0.25f;
}

//==============================================================================
void FDNReverb::FDNDelayLine::prepare (const juce::dsp::ProcessSpec& spec, size_t length)
{
    juce::ignoreUnused (spec);
    delay.setMaximumDelay (static_cast<int> (length));
    baseDelay = static_cast<float> (length);
    delay.setDelay (baseDelay);
}

void FDNReverb::FDNDelayLine::reset()
{
    delay.clear();
}

//==============================================================================
void FDNReverb::LineFilterBank::setSection (size_t section, const juce::dsp::IIR::Coefficients<float>& coefficients) noexcept
{
    const auto* c = coefficients.getRawCoefficients();
    auto& target = sections[section];
    target.b0.fill (c[0]);
    target.b1.fill (c[1]);
    target.b2.fill (c[2]);
    target.a1.fill (c[3]);
    target.a2.fill (c[4]);
}

void FDNReverb::LineFilterBank::reset() noexcept
{
    for (auto& section : sections)
    {
        section.state1.fill (0.0f);
        section.state2.fill (0.0f);
    }
}

void FDNReverb::LineFilterBank::process (Vector& x) noexcept
{
   #if JUCE_USE_SSE_INTRINSICS
    // Four lanes at a time; a lane's sections run in the same order as one lane alone would.
    for (size_t g = 0; g < numLines; g += 4)
    {
        __m128 in = _mm_loadu_ps (&x[g]);

        for (auto& f : sections)
        {
            const __m128 out = _mm_add_ps (_mm_mul_ps (_mm_loadu_ps (&f.b0[g]), in), _mm_loadu_ps (&f.state1[g]));
            const __m128 fedBack1 = _mm_sub_ps (_mm_mul_ps (_mm_loadu_ps (&f.b1[g]), in), _mm_mul_ps (_mm_loadu_ps (&f.a1[g]), out));
            _mm_storeu_ps (&f.state1[g], _mm_add_ps (fedBack1, _mm_loadu_ps (&f.state2[g])));
            _mm_storeu_ps (&f.state2[g], _mm_sub_ps (_mm_mul_ps (_mm_loadu_ps (&f.b2[g]), in), _mm_mul_ps (_mm_loadu_ps (&f.a2[g]), out)));
            in = out;
        }

        _mm_storeu_ps (&x[g], in);
    }
   #else
    for (auto& f : sections)
    {
        for (size_t l = 0; l < numLines; ++l)
        {
            const float in = x[l];
            const float out = (f.b0[l] * in) + f.state1[l];
            f.state1[l] = (f.b1[l] * in) - (f.a1[l] * out) + f.state2[l];
            f.state2[l] = (f.b2[l] * in) - (f.a2[l] * out);
            x[l] = out;
        }
    }
   #endif
}

//==============================================================================
void FDNReverb::EarlyReflection::prepareRing (DelayRing& ring, const juce::dsp::ProcessSpec& spec)
{
    ring.setMaximumDelay (static_cast<int> (static_cast<double> (erMaximumSeconds) * spec.sampleRate), maximumChunkSamples);
}

void FDNReverb::EarlyReflection::prepare (const DelayRing& ring, const juce::dsp::ProcessSpec& spec, float leftMs, float rightMs,
                                          float leftGainIn, float rightGainIn)
{
    const auto rate = static_cast<float> (spec.sampleRate);
    leftTap = ring.tapAt (leftMs * rate / 1000.0f);
    rightTap = ring.tapAt (rightMs * rate / 1000.0f);
    leftGain = leftGainIn;
    rightGain = rightGainIn;
}

//==============================================================================
FDNReverb::FDNReverb()
{
    for (size_t k = 0; k < numLines; ++k)
        feedbackMatrix[k][k] = 1.0f;

    wideLanes = WideKernels::inUse();
}

size_t FDNReverb::scaleDelayTime (size_t samplesAt48k) const
{
    if (sampleRate <= 0.0)
        return samplesAt48k;

    return static_cast<size_t> (static_cast<double> (samplesAt48k) * sampleRate / referenceRate);
}

void FDNReverb::prepare (const juce::dsp::ProcessSpec& spec)
{
    if (spec.sampleRate <= 0.0 || spec.maximumBlockSize == 0 || spec.numChannels == 0)
        return;

    sampleRate = spec.sampleRate;
    walkExcursion = walkExcursionSeconds * static_cast<float> (sampleRate);

    preDelayLine.setMaximumDelay (preDelayMaximumSamples);
    preDelayLine.setDelay (0.0f);

    for (size_t i = 0; i < numDiffusionSteps; ++i)
    {
        std::array<size_t, numLines> lengths;
        for (size_t j = 0; j < numLines; ++j)
            lengths[j] = scaleDelayTime (diffusionDelayTimes[i][j]);

        if (i == feedbackSharedStep)
        {
            // Step 0 serves the input pass and the feedback pass. Sharing sixteen lines between
            // them (two writes a sample) crossed the streams wherever a delay came out odd, as
            // at 44.1 kHz, feeding the input straight into the loop. Each pass gets its own
            // lines of half the delay (odd delays rounded up): where every delay is even this
            // is exactly the shared form, sample for sample.
            for (auto& length : lengths)
                length = (length + 1) / 2;

            feedbackDiffusionStep.prepare (spec, lengths);
        }

        diffusionSteps[i].prepare (spec, lengths, i == inputStep ? DiffusionStep::Input::sameOnEveryLine
                                                                  : DiffusionStep::Input::perLine);
    }

    // Seeded by the rate alone, so the lengths are the same on every run.
    juce::Random lengthRandom (static_cast<juce::int64> (static_cast<int> (sampleRate)));

    for (size_t l = 0; l < numLines; ++l)
    {
        const auto nominal = static_cast<int> (scaleDelayTime (fdnDelayLengths[l]));
        const int adjustment = lengthRandom.nextInt (lineAdjustmentRange) - lineAdjustmentOffset;
        delayLines[l].prepare (spec, static_cast<size_t> (nominal + adjustment));
    }

    // A chunk reads its lines before writing them, so it is never longer than the shortest
    // delay any line can walk to: every read then finds its sample written.
    loopReadable = maximumChunkSamples;
    for (auto& line : delayLines)
        loopReadable = juce::jmin (loopReadable, line.delay.readableAheadAt (walkedDelay (line.baseDelay, -1.0f, walkExcursion)));

    lineFilters.setSection (LineFilterBank::lowShelf, *Coefficients::makeLowShelf (sampleRate, lowShelfHz, shelfQ, unityGain));
    lineFilters.setSection (LineFilterBank::peak, *Coefficients::makePeakFilter (sampleRate, peakHz, peakQ, unityGain));
    dampingCoefficients = Coefficients::makeHighShelf (sampleRate, dampingShelfHz, shelfQ, unityGain);
    lineFilters.setSection (LineFilterBank::highShelf, *dampingCoefficients);

    inputHighPass.setCoefficients (*Coefficients::makeHighPass (sampleRate, inputHighPassHz));
    prepareWith ({ &outputHighPass }, *Coefficients::makeHighPass (sampleRate, outputHighPassHz));

    configureERTaps();

    earlyLowPass.setCoefficients (*Coefficients::makeLowPass (sampleRate, erLowPassHz));

    updateFeedbackMatrix();
    reset();
    walkedDelaysStale = true;

    stereoWidth.setCurrentAndTargetValue (1.0f);
    preDelaySamples.setCurrentAndTargetValue (0.0f);
    setDecayTime (initialDecaySeconds);
}

void FDNReverb::configureERTaps()
{
    const juce::dsp::ProcessSpec spec { sampleRate, erSpecBlockSize, 2 };
    const auto& pattern = universalERPattern;

    EarlyReflection::prepareRing (earlyRing, spec);
    shortestEarlyTap = earlyRing.tapAt (std::numeric_limits<float>::max());

    for (size_t j = 0; j < numEarlyReflections; ++j)
    {
        auto& reflection = earlyReflections[j];
        reflection.prepare (earlyRing, spec, pattern[0][j], pattern[1][j], pattern[2][j], pattern[3][j]);

        for (const auto& tap : { reflection.leftTap, reflection.rightTap })
            if (tap.whole < shortestEarlyTap.whole)
                shortestEarlyTap = tap;
    }
}

void FDNReverb::updateFeedbackMatrix()
{
    // Householder reflection I - 2 v vᵀ around v = (1, -1/16, ..., -1/16) / |v|.
    Vector v;
    v.fill (-0.0625f);
    v[0] = 1.0f;

    const float length = std::sqrt (1.0f + 15.0f * 0.0625f * 0.0625f);

    for (auto& value : v)
        value /= length;

    for (size_t k = 0; k < numLines; ++k)
        for (size_t l = 0; l < numLines; ++l)
            feedbackMatrix[k][l] = (k == l ? 1.0f : 0.0f) - 2.0f * v[k] * v[l];

    for (size_t k = 0; k < numLines; ++k)
        for (size_t l = 0; l < numLines; ++l)
            feedbackMatrixSplat[k][l].fill (feedbackMatrix[k][l]);
}

void FDNReverb::reset()
{
    preDelayLine.clear();

    for (auto& step : diffusionSteps)
        step.reset();

    feedbackDiffusionStep.reset();

    for (auto& line : delayLines)
        line.reset();

    lineFilters.reset();
    inputHighPass.reset();
    outputHighPass.reset();

    earlyRing.clear();

    earlyLowPass.reset();
}

//==============================================================================
void FDNReverb::setDecayTime (float seconds)
{
    const float decay = juce::jlimit (minimumDecaySeconds, maximumDecaySeconds, seconds);

    if (std::abs (decay - lastDecayTime) < decayChangeThreshold)
        return;

    lastDecayTime = decay;

    // Every line gets the gain that takes a line of the average nominal length
    // down by 60 dB in the decay time.
    float totalLength = 0.0f;
    for (auto length : fdnDelayLengths)
        totalLength += static_cast<float> (scaleDelayTime (length));

    const float averageLength = totalLength / static_cast<float> (numLines);
    const float averageSeconds = averageLength / static_cast<float> (sampleRate);
    const float gain = juce::jlimit (0.0f, maximumFeedbackGain, std::exp (lnOneThousandth * averageSeconds / decay));

    feedbackGains.fill (gain);
}

void FDNReverb::setDamping (float amount)
{
    const float dB = juce::jmap (amount, 0.0f, 1.0f, 0.0f, fullDampingDb);
    const float gain = juce::Decibels::decibelsToGain (dB, -100.0f);
    const auto values = ArrayCoefficients::makeHighShelf (sampleRate, dampingShelfHz, shelfQ, gain);

    // Normalised by the framework into the set made in prepare: no allocation on the audio
    // thread, and the filters' state is kept.
    if (dampingCoefficients == nullptr)
        dampingCoefficients = new Coefficients (values);
    else
        *dampingCoefficients = values;

    lineFilters.setSection (LineFilterBank::highShelf, *dampingCoefficients);
}

void FDNReverb::setPreDelay (float milliseconds)
{
    const auto samples = static_cast<float> (static_cast<double> (milliseconds / 1000.0f) * sampleRate);
    preDelaySamples.setTargetValue (juce::jlimit (0.0f, static_cast<float> (preDelayMaximumSamples), samples));
}

void FDNReverb::setStereoWidth (float width)
{
    stereoWidth.setTargetValue (width);
}

//==============================================================================
void FDNReverb::process (juce::AudioBuffer<float>& buffer)
{
    if (buffer.getNumChannels() < 2)
        return;

    preDelayLine.setDelay (preDelaySamples.getNextValue());
    const float width = stereoWidth.getCurrentValue();

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);
    const int total = buffer.getNumSamples();

    for (int start = 0; start < total;)
    {
        const int count = chunkLength (total - start);
        processChunk (left + start, right + start, count, width);
        start += count;
    }
}

int FDNReverb::chunkLength (int available) const noexcept
{
    return juce::jmin (available, loopReadable, maximumChunkSamples);
}

ORVANT_WIDE_VECTORS void FDNReverb::readLoopLines (int count)
{
    // A line's delay follows its walk, which moves only every 129th sample: the reads of a
    // chunk go in runs between the moves.
    for (int done = 0; done < count;)
    {
        if (updateRandomWalks() || std::exchange (walkedDelaysStale, false))
            applyWalkedDelays();

        const int untilWalkMoves = walkPacing - walkUpdateCounter + 1;
        const int run = juce::jmin (count - done, untilWalkMoves);

        // The run's other samples only count towards the next move.
        walkUpdateCounter += run - 1;

        readLoopLinesAhead (done, run);
        done += run;
    }
}

/** The loop lines' reads of a run, done samples into the chunk, in whole blocks where there is room. */
struct FDNReverb::LoopLineRuns
{
    FDNReverb& engine;
    int done, run, room, length;

    forcedinline const float* straight (size_t l) const noexcept { return engine.delayLines[l].delay.straightReadAhead (done, length); }
    forcedinline float fraction (size_t l) const noexcept { return engine.delayLines[l].delay.fraction(); }
    forcedinline float* out (size_t l) const noexcept { return engine.lanesA[l].data() + done; }
    forcedinline void readAlone (size_t l) const noexcept { engine.delayLines[l].delay.readAheadInBlocks (out (l), run, done, room); }
};

forcedinline void FDNReverb::readLoopLinesAhead (int done, int run) noexcept
{
    // A run may fill a few samples past its end: the next run writes over them, or nothing reads them.
    const int room = maximumChunkSamples - done;
    const int length = DelayRing::lengthInBlocks (run, room);
    DelayRing::interpolateInGroups<numLines> (LoopLineRuns { *this, done, run, room, length }, length);
}

float FDNReverb::walkedDelay (float baseDelay, float walk, float excursion) noexcept
{
    return juce::jlimit (baseDelay - excursion, baseDelay + excursion, baseDelay + walk * excursion);
}

bool FDNReverb::updateRandomWalks()
{
    if (walkUpdateCounter < walkPacing)
    {
        ++walkUpdateCounter;
        return false;
    }

    walkUpdateCounter = 0;

    for (auto& line : delayLines)
        line.walk = juce::jlimit (-1.0f, 1.0f, line.walk + (2.0f * walkRandom.nextFloat() - 1.0f) * walkStep);

    return true;
}

void FDNReverb::applyWalkedDelays() noexcept
{
    for (auto& line : delayLines)
        line.delay.setDelay (walkedDelay (line.baseDelay, line.walk, walkExcursion));
}

// Each stage runs over the whole chunk before the next; every sample's arithmetic, and the
// order of it, is what running the chain one sample at a time would do.
void FDNReverb::processChunk (float* left, float* right, int count, float width)
{
    takeInput (left, right, count);
    preDelayLine.process (inputMid.data(), preDelayed.data(), count);

    earlyReflectionsOf (preDelayed.data(), count);
    diffuseInput (count);
    runFeedbackLoop (count);
    mixOutput (left, right, count, width);
}

ORVANT_WIDE_VECTORS void FDNReverb::takeInput (const float* left, const float* right, int count) noexcept
{
    const auto n = static_cast<size_t> (count);

    // One bad sample from upstream must not poison the input filters for the rest of the session,
    // nor a huge one fill the lines with values whose sums overflow for minutes.
    for (size_t i = 0; i < n; ++i)
    {
        inputLeft[i] = usableInput (left[i]);
        inputRight[i] = usableInput (right[i]);
    }

    inputHighPass.process (inputLeft.data(), inputRight.data(), count);

    for (size_t i = 0; i < n; ++i)
        inputMid[i] = (inputLeft[i] + inputRight[i]) * 0.5f;
}

// A functor for the same reason as ReadSharedTaps.
struct FDNReverb::AddReflections
{
    FDNReverb& engine;

    forcedinline void operator() (size_t from, int offset, int run) const noexcept
    {
        addSide (&EarlyReflection::leftTap, &EarlyReflection::leftGain, engine.earlyLeft.data() + offset, from, run);
        addSide (&EarlyReflection::rightTap, &EarlyReflection::rightGain, engine.earlyRight.data() + offset, from, run);
    }

    /** One side's taps, a few at a time, each in the reflections' order. */
    forcedinline void addSide (DelayRing::Tap EarlyReflection::* tapOf, float EarlyReflection::* gainOf, float* sum, size_t from, int run) const noexcept
    {
        constexpr size_t atOnce = DelayRing::runsAtOnce;
        static_assert (numEarlyReflections % atOnce == 0);

        for (size_t group = 0; group < numEarlyReflections; group += atOnce)
        {
            std::array<const float*, atOnce> newest;
            std::array<float, atOnce> fractions, gains;
            bool straight = true;

            for (size_t r = 0; r < atOnce; ++r)
            {
                const auto& reflection = engine.earlyReflections[group + r];
                newest[r] = engine.earlyRing.straightRead (reflection.*tapOf, from, run);
                straight = straight && newest[r] != nullptr;
                fractions[r] = (reflection.*tapOf).fraction;
                gains[r] = reflection.*gainOf;
            }

            if (straight)
            {
                DelayRing::addInterpolatedRuns (newest, fractions, gains, sum, run);
                continue;
            }

            for (size_t r = 0; r < atOnce; ++r)
            {
                const auto& reflection = engine.earlyReflections[group + r];
                engine.earlyRing.addTap (reflection.*tapOf, from, reflection.*gainOf, sum, run);
            }
        }
    }
};

ORVANT_WIDE_VECTORS void FDNReverb::earlyReflectionsOf (const float* in, int count)
{
    const auto n = static_cast<size_t> (count);
    std::fill_n (earlyLeft.begin(), n, 0.0f);
    std::fill_n (earlyRight.begin(), n, 0.0f);

    earlyRing.writeAndRead (in, count, shortestEarlyTap, AddReflections { *this });

    earlyLowPass.process (earlyLeft.data(), earlyRight.data(), count);

    for (size_t i = 0; i < n; ++i)
    {
        earlyLeft[i] *= erGain;
        earlyRight[i] *= erGain;
    }
}

void FDNReverb::diffuseInput (int count)
{
    // Each step's reads are mixed as the next step writes them into its lines.
    diffusionSteps[inputStep].readUniform (inputMid.data(), lanesB, count);
    diffusionSteps[2].processReads (lanesB, lanesA, count);
    diffusionSteps[0].processReads (lanesA, diffused, count);
    DiffusionStep::applyHadamard16 (diffused, count);
}

void FDNReverb::runFeedbackLoop (int count)
{
    const auto n = static_cast<size_t> (count);

    readLoopLines (count);

    // The line filters run a lane per line, sample by sample: each sample needs the last.
   #if ORVANT_AVX2_KERNELS
    if (wideLanes)
    {
        filterLinesWide (count);
    }
    else
   #endif
    {
        transpose (lanesA, linesBySample, n);
        filterLines (count);
        transpose (linesBySample, lanesA, n);
    }

    sumLateLines (count);

    // Step 0's second pass, on the feedback vector, through its own lines. The matrix's whole
    // blocks go straight into them where they lie short of their rings' end: the samples past
    // count land where the next chunk writes before anything reads them.
    std::array<float*, numLines> feedback;
    const bool straight = feedbackDiffusionStep.straightWrite (matrixBlocksEnd (count), feedback);

    if (! straight)
        for (size_t l = 0; l < numLines; ++l)
            feedback[l] = lanesB[l].data();

    // The matrix needs no earlier sample: it runs over many samples at once.
   #if ORVANT_AVX2_KERNELS
    if (wideLanes)
        mixLinesAndAddInputWide (count, feedback);
    else
   #endif
        mixLinesAndAddInput (count, feedback);

    if (straight)
        feedbackDiffusionStep.readWrittenAhead (lanesA, count);
    else
        feedbackDiffusionStep.processUnmixed (lanesB, lanesA, count);

    writeLoopLines (count);
}

ORVANT_WIDE_VECTORS void FDNReverb::writeLoopLines (int count) noexcept
{
    // The step's mix goes straight into each line whose next samples lie short of its ring's
    // end; the others take it from the lanes (mixed in place) as a guarded write.
    std::array<float*, numLines> to;
    bool anyLeft = false;   // a line written from the lanes, or with copies to renew

    for (size_t l = 0; l < numLines; ++l)
    {
        auto& delay = delayLines[l].delay;

        if (float* window = delay.straightWrite (count))
        {
            to[l] = window;
            delay.wroteAhead (count);
            anyLeft = anyLeft || delay.hasCopiesAt (window);
        }
        else
        {
            to[l] = lanesA[l].data();
            anyLeft = true;
        }
    }

    DiffusionStep::applyHadamard16Finite (lanesA, static_cast<size_t> (count), to);

    if (! anyLeft)
        return;

    for (size_t l = 0; l < numLines; ++l)
    {
        if (to[l] == lanesA[l].data())
            delayLines[l].delay.writeFinite (lanesA[l].data(), count);
        else
            delayLines[l].delay.renewCopies (to[l], count);
    }
}

ORVANT_WIDE_VECTORS void FDNReverb::sumLateLines (int count) noexcept
{
    // Each sample's sums take the lines in order from zero: the even ones left, the odd right.
   #if ORVANT_EIGHT_SAMPLE_VECTORS
    // Whole blocks, each summed in registers: the lanes hold a whole chunk, and sums past count
    // are never used.
    static_assert (matrixBlock * sizeof (float) == sizeof (EightSamples));

    for (size_t i = 0; i < matrixBlocksEnd (count); i += matrixBlock)
    {
        EightSamples left {}, right {};

        ORVANT_UNROLLED
        for (size_t l = 0; l < numLines; l += 2)
        {
            EightSamples even, odd;
            std::memcpy (&even, lanesA[l].data() + i, sizeof (EightSamples));
            std::memcpy (&odd, lanesA[l + 1].data() + i, sizeof (EightSamples));
            left += even;
            right += odd;
        }

        std::memcpy (lateLeft.data() + i, &left, sizeof (EightSamples));
        std::memcpy (lateRight.data() + i, &right, sizeof (EightSamples));
    }
   #else
    const auto n = static_cast<size_t> (count);
    std::fill_n (lateLeft.begin(), n, 0.0f);
    std::fill_n (lateRight.begin(), n, 0.0f);

    for (size_t l = 0; l < numLines; l += 2)
    {
        for (size_t i = 0; i < n; ++i)
        {
            lateLeft[i] += lanesA[l][i];
            lateRight[i] += lanesA[l + 1][i];
        }
    }
   #endif
}

size_t FDNReverb::matrixBlocksEnd (int count) noexcept
{
    // Whole blocks: the lanes hold a whole chunk, and samples past count are never used.
    return (static_cast<size_t> (count) + matrixBlock - 1) / matrixBlock * matrixBlock;
}

void FDNReverb::mixLinesAndAddInput (int count, const std::array<float*, numLines>& out) noexcept
{
   #if JUCE_USE_SSE_INTRINSICS
    constexpr size_t width = 4;
    const __m128 largest = _mm_set1_ps (std::numeric_limits<float>::max());
    const __m128 magnitudeBits = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    const __m128 lowest = _mm_set1_ps (-matrixLimit), highest = _mm_set1_ps (matrixLimit);

    for (size_t start = 0; start < matrixBlocksEnd (count); start += width)
    {
        alignas (16) std::array<std::array<float, width>, numLines> gained;

        for (size_t l = 0; l < numLines; ++l)
        {
            const __m128 g = _mm_mul_ps (_mm_loadu_ps (&lanesA[l][start]), _mm_set1_ps (feedbackGains[l]));
            _mm_store_ps (gained[l].data(), _mm_and_ps (g, _mm_cmple_ps (_mm_and_ps (g, magnitudeBits), largest)));
        }

        for (size_t k = 0; k < numLines; k += matrixRowsAtOnce)
        {
            // Row k's sum runs over l in order, for every sample of the block at once.
            __m128 sums[matrixRowsAtOnce] = { _mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps() };

           #pragma GCC unroll 16
            for (size_t l = 0; l < numLines; ++l)
            {
                const __m128 g = _mm_load_ps (gained[l].data());

                for (size_t r = 0; r < matrixRowsAtOnce; ++r)
                    sums[r] = _mm_add_ps (sums[r], _mm_mul_ps (_mm_load_ps (feedbackMatrixSplat[k + r][l].data()), g));
            }

            for (size_t r = 0; r < matrixRowsAtOnce; ++r)
            {
                // max and min return their second operand for NaN, as the plain limit passes NaN on.
                const __m128 limited = _mm_min_ps (highest, _mm_max_ps (lowest, sums[r]));
                const __m128 withInput = _mm_add_ps (limited, _mm_mul_ps (_mm_set1_ps (inputScale), _mm_loadu_ps (&diffused[k + r][start])));
                _mm_storeu_ps (out[k + r] + start, _mm_mul_ps (withInput, _mm_set1_ps (fdnPolarities[k + r])));
            }
        }
    }
   #else
    for (size_t i = 0; i < static_cast<size_t> (count); ++i)
    {
        Vector gained;
        for (size_t l = 0; l < numLines; ++l)
            gained[l] = finiteOrZero (lanesA[l][i] * feedbackGains[l]);

        for (size_t k = 0; k < numLines; ++k)
        {
            float sum = 0.0f;
            for (size_t l = 0; l < numLines; ++l)
                sum += feedbackMatrix[k][l] * gained[l];

            out[k][i] = (juce::jlimit (-matrixLimit, matrixLimit, sum) + inputScale * diffused[k][i]) * fdnPolarities[k];
        }
    }
   #endif
}

#if ORVANT_AVX2_KERNELS
// The same arithmetic as mixLinesAndAddInput, eight samples at a time.
ORVANT_AVX2_TARGET void FDNReverb::mixLinesAndAddInputWide (int count, const std::array<float*, numLines>& out) noexcept
{
    constexpr size_t width = 8;
    static_assert (matrixBlock % width == 0);
    const __m256 largest = _mm256_set1_ps (std::numeric_limits<float>::max());
    const __m256 magnitudeBits = _mm256_castsi256_ps (_mm256_set1_epi32 (0x7fffffff));
    const __m256 lowest = _mm256_set1_ps (-matrixLimit), highest = _mm256_set1_ps (matrixLimit);

    for (size_t start = 0; start < matrixBlocksEnd (count); start += width)
    {
        alignas (32) std::array<std::array<float, width>, numLines> gained;

        for (size_t l = 0; l < numLines; ++l)
        {
            const __m256 g = _mm256_mul_ps (_mm256_loadu_ps (&lanesA[l][start]), _mm256_set1_ps (feedbackGains[l]));
            _mm256_store_ps (gained[l].data(), _mm256_and_ps (g, _mm256_cmp_ps (_mm256_and_ps (g, magnitudeBits), largest, _CMP_LE_OQ)));
        }

        for (size_t k = 0; k < numLines; k += matrixRowsAtOnce)
        {
            __m256 sums[matrixRowsAtOnce] = { _mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps() };

           #pragma GCC unroll 16
            for (size_t l = 0; l < numLines; ++l)
            {
                const __m256 g = _mm256_load_ps (gained[l].data());

                for (size_t r = 0; r < matrixRowsAtOnce; ++r)
                    sums[r] = _mm256_add_ps (sums[r], _mm256_mul_ps (_mm256_load_ps (feedbackMatrixSplat[k + r][l].data()), g));
            }

            for (size_t r = 0; r < matrixRowsAtOnce; ++r)
            {
                const __m256 limited = _mm256_min_ps (highest, _mm256_max_ps (lowest, sums[r]));
                const __m256 withInput = _mm256_add_ps (limited, _mm256_mul_ps (_mm256_set1_ps (inputScale), _mm256_loadu_ps (&diffused[k + r][start])));
                _mm256_storeu_ps (out[k + r] + start, _mm256_mul_ps (withInput, _mm256_set1_ps (fdnPolarities[k + r])));
            }
        }
    }
}
#endif

#if JUCE_USE_SSE_INTRINSICS
namespace
{
    /** Four rows of four values, read at from[r], written as four columns at to[c]. */
    inline void transposeFourByFour (const std::array<const float*, 4>& from, const std::array<float*, 4>& to) noexcept
    {
        __m128 r0 = _mm_loadu_ps (from[0]), r1 = _mm_loadu_ps (from[1]), r2 = _mm_loadu_ps (from[2]), r3 = _mm_loadu_ps (from[3]);
        _MM_TRANSPOSE4_PS (r0, r1, r2, r3);
        _mm_storeu_ps (to[0], r0);
        _mm_storeu_ps (to[1], r1);
        _mm_storeu_ps (to[2], r2);
        _mm_storeu_ps (to[3], r3);
    }
}
#endif

void FDNReverb::transpose (const ChunkLanes& lanes, SamplesOfLanes& samples, size_t count) noexcept
{
    size_t i = 0;

   #if JUCE_USE_SSE_INTRINSICS
    for (; i + 4 <= count; i += 4)
        for (size_t l = 0; l < numLines; l += 4)
            transposeFourByFour ({ &lanes[l][i], &lanes[l + 1][i], &lanes[l + 2][i], &lanes[l + 3][i] },
                                 { &samples[i][l], &samples[i + 1][l], &samples[i + 2][l], &samples[i + 3][l] });
   #endif

    for (; i < count; ++i)
        for (size_t l = 0; l < numLines; ++l)
            samples[i][l] = lanes[l][i];
}

void FDNReverb::transpose (const SamplesOfLanes& samples, ChunkLanes& lanes, size_t count) noexcept
{
    size_t i = 0;

   #if JUCE_USE_SSE_INTRINSICS
    for (; i + 4 <= count; i += 4)
        for (size_t l = 0; l < numLines; l += 4)
            transposeFourByFour ({ &samples[i][l], &samples[i + 1][l], &samples[i + 2][l], &samples[i + 3][l] },
                                 { &lanes[l][i], &lanes[l + 1][i], &lanes[l + 2][i], &lanes[l + 3][i] });
   #endif

    for (; i < count; ++i)
        for (size_t l = 0; l < numLines; ++l)
            lanes[l][i] = samples[i][l];
}

void FDNReverb::zeroNonFiniteLanes (Vector& x) noexcept
{
   #if JUCE_USE_SSE_INTRINSICS
    const __m128 largest = _mm_set1_ps (std::numeric_limits<float>::max());
    const __m128 magnitudeBits = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));

    for (size_t g = 0; g < numLines; g += 4)
    {
        const __m128 v = _mm_loadu_ps (&x[g]);
        _mm_storeu_ps (&x[g], _mm_and_ps (v, _mm_cmple_ps (_mm_and_ps (v, magnitudeBits), largest)));
    }
   #else
    for (auto& value : x)
        value = finiteOrZero (value);
   #endif
}


void FDNReverb::filterLines (int count) noexcept
{
    for (size_t i = 0; i < static_cast<size_t> (count); ++i)
    {
        Vector& y = linesBySample[i];
        zeroNonFiniteLanes (y);
        lineFilters.process (y);
        zeroNonFiniteLanes (y);
    }
}

#if ORVANT_AVX2_KERNELS
namespace
{
    ORVANT_AVX2_TARGET inline __m256 zeroNonFiniteWide (__m256 v) noexcept
    {
        const __m256 largest = _mm256_set1_ps (std::numeric_limits<float>::max());
        const __m256 magnitudeBits = _mm256_castsi256_ps (_mm256_set1_epi32 (0x7fffffff));
        return _mm256_and_ps (v, _mm256_cmp_ps (_mm256_and_ps (v, magnitudeBits), largest, _CMP_LE_OQ));
    }

    /** Rows become columns: eight samples of eight lines into a register per sample, and back. */
    ORVANT_AVX2_TARGET inline void transposeEightByEight (__m256 (&r)[8]) noexcept
    {
        const __m256 t0 = _mm256_unpacklo_ps (r[0], r[1]), t1 = _mm256_unpackhi_ps (r[0], r[1]);
        const __m256 t2 = _mm256_unpacklo_ps (r[2], r[3]), t3 = _mm256_unpackhi_ps (r[2], r[3]);
        const __m256 t4 = _mm256_unpacklo_ps (r[4], r[5]), t5 = _mm256_unpackhi_ps (r[4], r[5]);
        const __m256 t6 = _mm256_unpacklo_ps (r[6], r[7]), t7 = _mm256_unpackhi_ps (r[6], r[7]);
        const __m256 u0 = _mm256_shuffle_ps (t0, t2, _MM_SHUFFLE (1, 0, 1, 0)), u1 = _mm256_shuffle_ps (t0, t2, _MM_SHUFFLE (3, 2, 3, 2));
        const __m256 u2 = _mm256_shuffle_ps (t1, t3, _MM_SHUFFLE (1, 0, 1, 0)), u3 = _mm256_shuffle_ps (t1, t3, _MM_SHUFFLE (3, 2, 3, 2));
        const __m256 u4 = _mm256_shuffle_ps (t4, t6, _MM_SHUFFLE (1, 0, 1, 0)), u5 = _mm256_shuffle_ps (t4, t6, _MM_SHUFFLE (3, 2, 3, 2));
        const __m256 u6 = _mm256_shuffle_ps (t5, t7, _MM_SHUFFLE (1, 0, 1, 0)), u7 = _mm256_shuffle_ps (t5, t7, _MM_SHUFFLE (3, 2, 3, 2));
        r[0] = _mm256_permute2f128_ps (u0, u4, 0x20);
        r[1] = _mm256_permute2f128_ps (u1, u5, 0x20);
        r[2] = _mm256_permute2f128_ps (u2, u6, 0x20);
        r[3] = _mm256_permute2f128_ps (u3, u7, 0x20);
        r[4] = _mm256_permute2f128_ps (u0, u4, 0x31);
        r[5] = _mm256_permute2f128_ps (u1, u5, 0x31);
        r[6] = _mm256_permute2f128_ps (u2, u6, 0x31);
        r[7] = _mm256_permute2f128_ps (u3, u7, 0x31);
    }

    /** One sample of eight lines, from g on, through the guards and the sections. */
    template <typename Sections, size_t numSections>
    ORVANT_AVX2_TARGET inline __m256 filterLineSample (const Sections& sections, size_t g, __m256 (&state1)[numSections],
                                                       __m256 (&state2)[numSections], __m256 in) noexcept
    {
        in = zeroNonFiniteWide (in);

        for (size_t k = 0; k < numSections; ++k)
        {
            const auto& f = sections[k];
            const __m256 out = _mm256_add_ps (_mm256_mul_ps (_mm256_loadu_ps (&f.b0[g]), in), state1[k]);
            const __m256 fedBack1 = _mm256_sub_ps (_mm256_mul_ps (_mm256_loadu_ps (&f.b1[g]), in), _mm256_mul_ps (_mm256_loadu_ps (&f.a1[g]), out));
            state1[k] = _mm256_add_ps (fedBack1, state2[k]);
            state2[k] = _mm256_sub_ps (_mm256_mul_ps (_mm256_loadu_ps (&f.b2[g]), in), _mm256_mul_ps (_mm256_loadu_ps (&f.a2[g]), out));
            in = out;
        }

        return zeroNonFiniteWide (in);
    }
}

// The same arithmetic as filterLines, eight lines at a time, on the lines in place: eight
// samples of eight lines turn, in registers, into a register per sample and back, and the
// sections' states stay in registers over the chunk.
ORVANT_AVX2_TARGET void FDNReverb::filterLinesWide (int count) noexcept
{
    constexpr size_t width = 8;
    constexpr size_t numSections = LineFilterBank::numSections;
    const auto n = static_cast<size_t> (count);
    auto& sections = lineFilters.sections;

    for (size_t g = 0; g < numLines; g += width)
    {
        __m256 state1[numSections], state2[numSections];

        for (size_t k = 0; k < numSections; ++k)
        {
            state1[k] = _mm256_loadu_ps (&sections[k].state1[g]);
            state2[k] = _mm256_loadu_ps (&sections[k].state2[g]);
        }

        for (size_t i = 0; i < n; i += width)
        {
            __m256 rows[width];

            for (size_t r = 0; r < width; ++r)
                rows[r] = _mm256_loadu_ps (&lanesA[g + r][i]);

            transposeEightByEight (rows);

            if (n - i >= width)
            {
               #pragma GCC unroll 8
                for (size_t t = 0; t < width; ++t)
                    rows[t] = filterLineSample (sections, g, state1, state2, rows[t]);
            }
            else
            {
                // The chunk's last samples: the lanes past its end are left as they are.
                for (size_t t = 0; t < n - i; ++t)
                    rows[t] = filterLineSample (sections, g, state1, state2, rows[t]);
            }

            transposeEightByEight (rows);

            for (size_t r = 0; r < width; ++r)
                _mm256_storeu_ps (&lanesA[g + r][i], rows[r]);
        }

        for (size_t k = 0; k < numSections; ++k)
        {
            _mm256_storeu_ps (&sections[k].state1[g], state1[k]);
            _mm256_storeu_ps (&sections[k].state2[g], state2[k]);
        }
    }
}
#endif

// The high-pass runs sample by sample; what comes before and after it runs over the chunk.
void FDNReverb::mixOutput (float* left, float* right, int count, float width)
{
    widenLateSums (count, width);

    // One high-pass for both sides: its state runs from the left sample into the right.
    for (size_t i = 0; i < static_cast<size_t> (count); ++i)
    {
        lateLeft[i] = outputHighPass.processSample (lateLeft[i]);
        lateRight[i] = outputHighPass.processSample (lateRight[i]);
    }

    clipToOutput (left, right, count);
}

ORVANT_WIDE_VECTORS void FDNReverb::widenLateSums (int count, float width) noexcept
{
    for (size_t i = 0; i < static_cast<size_t> (count); ++i)
    {
        const float lateL = lateLeft[i] * inverseSqrtEight * lateGain;
        const float lateR = lateRight[i] * inverseSqrtEight * lateGain;

        const float mid = (lateL + lateR) * 0.5f;
        const float side = (lateL - lateR) * 0.5f;

        lateLeft[i] = mid + side * width;
        lateRight[i] = mid - side * width;
    }
}

#if JUCE_USE_SSE_INTRINSICS
namespace
{
    /** fastTanh on four lanes: the same operations, its two limits chosen by mask. */
    inline __m128 fastTanhLanes (__m128 x) noexcept
    {
        const __m128 xx = _mm_mul_ps (x, x);
        const __m128 numerator = _mm_mul_ps (x, _mm_add_ps (_mm_set1_ps (27.0f), xx));
        const __m128 denominator = _mm_add_ps (_mm_set1_ps (27.0f), _mm_mul_ps (_mm_mul_ps (_mm_set1_ps (9.0f), x), x));
        const __m128 curve = _mm_div_ps (numerator, denominator);

        const __m128 below = _mm_cmplt_ps (x, _mm_set1_ps (-3.0f));
        const __m128 above = _mm_cmpgt_ps (x, _mm_set1_ps (3.0f));
        const __m128 upper = _mm_or_ps (_mm_and_ps (above, _mm_set1_ps (1.0f)), _mm_andnot_ps (above, curve));
        return _mm_or_ps (_mm_and_ps (below, _mm_set1_ps (-1.0f)), _mm_andnot_ps (below, upper));
    }
}
#endif

void FDNReverb::clipToOutput (float* left, float* right, int count) const noexcept
{
    size_t i = 0;

   #if JUCE_USE_SSE_INTRINSICS
    const __m128 drive = _mm_set1_ps (outputDrive);

    for (; i + 4 <= static_cast<size_t> (count); i += 4)
    {
        _mm_storeu_ps (left + i, fastTanhLanes (_mm_mul_ps (drive, _mm_add_ps (_mm_loadu_ps (&earlyLeft[i]), _mm_loadu_ps (&lateLeft[i])))));
        _mm_storeu_ps (right + i, fastTanhLanes (_mm_mul_ps (drive, _mm_add_ps (_mm_loadu_ps (&earlyRight[i]), _mm_loadu_ps (&lateRight[i])))));
    }
   #endif

    for (; i < static_cast<size_t> (count); ++i)
    {
        left[i] = fastTanh (outputDrive * (earlyLeft[i] + lateLeft[i]));
        right[i] = fastTanh (outputDrive * (earlyRight[i] + lateRight[i]));
    }
}
