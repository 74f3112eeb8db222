#include "SaturationProcessor.h"
#include "dsp/primitives/PortableMath.h"
#include "dsp/primitives/FilterDesign.h"
#include "dsp/primitives/ExactlyEqual.h"
#include "dsp/primitives/Finite.h"
#include "dsp/primitives/Smoothing.h"
#include "dsp/vectors/WideVectors.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace orvant
{

namespace
{
    using Coefficients = juce::dsp::IIR::Coefficients<float>;

    constexpr double rampSeconds = 0.05;
    constexpr float lowShelfHz = 500.0f, highShelfHz = 2000.0f, shelfQ = 0.707f;
    constexpr float lowTiltDb = -12.0f, highTiltDb = 10.0f;

    constexpr float outputLimit = 2.0f;

    float gainFactor (float dB) { return PortableMath::decibelsToGain (dB, -100.0f); }

    /** The output gain and the limit, after the tilt. Written without std::isfinite so that
        loops over it vectorise. */
    forcedinline float gainAndLimit (float tilted, float gain) noexcept
    {
        return juce::jlimit (-outputLimit, outputLimit, finiteOrZero (tilted * gain));
    }

    /** gainAndLimit over count samples, with one gain or with a gain a sample. */
    template <typename Gains>
    forcedinline void gainAndLimitInto (const float* tilted, Gains gains, float* out, size_t count) noexcept
    {
        constexpr bool oneGain = std::is_same_v<Gains, float>;
        size_t i = 0;

#if ORVANT_EIGHT_SAMPLE_VECTORS
        for (; i + 8 <= count; i += 8)
        {
            EightSamples x;
            std::memcpy (&x, tilted + i, sizeof (x));

            if constexpr (oneGain)
            {
                x *= gains;
            }
            else
            {
                EightSamples g;
                std::memcpy (&g, gains + i, sizeof (g));
                x *= g;
            }

            zeroNonFinite (x);
            holdWithin (x, outputLimit);
            std::memcpy (out + i, &x, sizeof (x));
        }
#endif

        for (; i < count; ++i)
        {
            if constexpr (oneGain)
                out[i] = gainAndLimit (tilted[i], gains);
            else
                out[i] = gainAndLimit (tilted[i], gains[i]);
        }
    }

    /** The tilt, the output gain and the limit, after the curve. */
    forcedinline float filterAndLimit (Biquad& lowShelf, Biquad& highShelf, float saturated, float gain) noexcept
    {
        return gainAndLimit (highShelf.processSample (lowShelf.processSample (saturated)), gain);
    }
}

SaturationProcessor::SaturationProcessor()
{
    // Second-order sets from the start, so later rewrites in place never resize the filters.
    lowShelfCoefficients = new Coefficients (FilterDesign::lowShelf (sampleRate, lowShelfHz, shelfQ, 1.0f));
    highShelfCoefficients = new Coefficients (FilterDesign::highShelf (sampleRate, highShelfHz, shelfQ, 1.0f));
}

void SaturationProcessor::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;

    const auto blockSize = static_cast<size_t> (spec.maximumBlockSize);
    gains.assign (2 * blockSize, 0.0f);
    // Room for the last segment to run past the block's end.
    envelopeInputs.assign (2 * blockSize + numSegments, 0.0f);
    envelopeStates.assign (2 * blockSize + numSegments, 0.0f);
    drives.assign (2 * blockSize + numSegments, 0.0f);

    updateTiltEQ();
    reset();
}

void SaturationProcessor::reset()
{
    // Whatever the last run left: no envelope, and the next block starts at the drive and output
    // gain it is given (a glide from before would make a render depend on its block size).
    smoothedDrive.reset (sampleRate, rampSeconds);
    smoothedOutputGainDb.reset (sampleRate, rampSeconds);
    smoothedDrive.setTargetValue (drive);
    smoothedOutputGainDb.setTargetValue (outputGainDb);
    envelope = 0.0f;
    startAtSettings = true;
    lowShelf.reset();
    highShelf.reset();
}

void SaturationProcessor::setHue (float newHue)
{
    hue = juce::jlimit (0.0f, 1.0f, newHue);
    updateTiltEQ();
}

void SaturationProcessor::updateTiltEQ()
{
    const float t = (hue - 0.5f) * 2.0f;
    *lowShelfCoefficients = FilterDesign::lowShelf (sampleRate, lowShelfHz, shelfQ, gainFactor (lowTiltDb * t));
    *highShelfCoefficients = FilterDesign::highShelf (sampleRate, highShelfHz, shelfQ, gainFactor (highTiltDb * t));
    lowShelf.setCoefficients (*lowShelfCoefficients);
    highShelf.setCoefficients (*highShelfCoefficients);
}

float SaturationProcessor::outputGainFor (float dB) noexcept
{
    if (! exactlyEqual (dB, lastOutputGainDb))
    {
        lastOutputGain = gainFactor (dB);
        lastOutputGainDb = dB;
    }

    return lastOutputGain;
}

std::pair<float, float> SaturationProcessor::clipLimits (float d) const noexcept
{
    const float t = (hue - 0.5f) * 2.0f;
    const float threshold = std::max (minimumThreshold, thresholdAtUnityDrive - (d - 1.0f) * thresholdPerDrive);

    // The hue tilts the clipper: brighter gives the negative side more headroom, darker the positive.
    if (t > 0.0f)
        return { threshold, threshold * (1.0f + t) };

    return { threshold * (1.0f - t), threshold };
}

forcedinline float SaturationProcessor::nextEnvelopeState (float state, float x, float d) const noexcept
{
    const float e = std::sqrt (envelopeMemory * state * state + envelopeInput * x * x);

    const float k = d * (baseDrive + envelopeDrive * e);
    const float y = x * k * curveGain;

    // Written as a min then a max so that no branch sits on the envelope's chain; the same
    // result for every y, NaN included.
    const auto [positiveLimit, negativeLimit] = clipLimits (d);
    const float belowTop = positiveLimit < y ? positiveLimit : y;
    const float z = -negativeLimit > belowTop ? -negativeLimit : belowTop;

    // The smoothed output is the state the next envelope starts from.
    return clippedShare * z + envelopeShare * e;
}

float SaturationProcessor::applySaturation (float x, float d)
{
    envelope = nextEnvelopeState (envelope, x, d);
    return outputScale * envelope;
}

void SaturationProcessor::process (juce::AudioBuffer<float>& buffer, float newDrive, float newOutputGainDb)
{
    juce::ScopedNoDenormals noDenormals;

    const int numSamples = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();

    if (numSamples <= 0 || numChannels == 0)
        return;

    smoothedDrive.setTargetValue (newDrive);
    smoothedOutputGainDb.setTargetValue (newOutputGainDb);

    if (std::exchange (startAtSettings, false))
    {
        smoothedDrive.setCurrentAndTargetValue (newDrive);
        smoothedOutputGainDb.setCurrentAndTargetValue (newOutputGainDb);
    }

    auto* const* channels = buffer.getArrayOfWritePointers();

    // Two channels that share their samples must see the left's output, as in order they would.
    // A block longer than prepared runs in order too: the stereo run's scratch holds one prepared
    // block (the gains exactly, the rest with room for the segments' ends).
    if (numChannels == 2 && channels[0] != nullptr && channels[1] != nullptr && channels[0] != channels[1]
        && 2 * static_cast<size_t> (numSamples) <= gains.size())
    {
        processStereo (channels[0], channels[1], numSamples);
        return;
    }

    for (int ch = 0; ch < numChannels; ++ch)
        if (channels[ch] != nullptr)
            processInOrder (channels[ch], numSamples);
}

void SaturationProcessor::processInOrder (float* samples, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
    {
        // A non-finite input, or one whose square overflows, would poison the envelope and both
        // filters for good.
        const float input = usableInput (samples[i]);
        const float d = smoothedDrive.getNextValue();
        const float v = applySaturation (input, d);
        samples[i] = filterAndLimit (lowShelf, highShelf, v, outputGainFor (smoothedOutputGainDb.getNextValue()));
    }
}

/*  The envelope runs through the left channel and then on through the right, one long chain of
    dependent operations. The right channel's run starts beside the left's from a guess (the
    envelope the block starts with), so the two chains overlap. Runs of this curve from different
    states usually meet within a few samples and are the same from there on, so once the left's
    end is known the right is run again from it only until it meets the guessed run's state (at
    worst to the block's end, the cost of running in order). Every sample gets the operations, in
    the order, of running left and then right. */
ORVANT_WIDE_VECTORS void SaturationProcessor::processStereo (float* left, float* right, int numSamples)
{
    const auto n = static_cast<size_t> (numSamples);

    [[maybe_unused]] const bool steadyDrive = ! smoothedDrive.isSmoothing();
    drawValues (smoothedDrive, drives.data(), 2 * n);

    const bool steadyGain = ! smoothedOutputGainDb.isSmoothing();
    const float steadyGainValue = steadyGain ? outputGainFor (smoothedOutputGainDb.getTargetValue()) : 1.0f;

    if (! steadyGain)
    {
        drawValues (smoothedOutputGainDb, gains.data(), 2 * n);

        for (size_t i = 0; i < 2 * n; ++i)
            gains[i] = outputGainFor (gains[i]);
    }

#if ORVANT_SSE_KERNELS
    if (n >= segmentedBlockLength)
    {
        runEnvelopeInSegments (left, right, n, steadyDrive);

        // The envelope's outputs, in order, through the tilt.
        float* tilted = takeOutputsInOrder (segmentLengthFor (n));
        Biquad::processInSeries (lowShelf, highShelf, tilted, 2 * n);

        if (steadyGain)
        {
            gainAndLimitInto (tilted, steadyGainValue, left, n);
            gainAndLimitInto (tilted + n, steadyGainValue, right, n);
        }
        else
        {
            gainAndLimitInto (tilted, gains.data(), left, n);
            gainAndLimitInto (tilted + n, gains.data() + n, right, n);
        }

        return;
    }
#endif

    if (steadyGain)
        std::fill_n (gains.begin(), 2 * n, steadyGainValue);

    // Local copies, which the compiler can keep in registers across the writes to the block.
    auto low = lowShelf, high = highShelf;
    float leftState = envelope, guessedRightState = envelope;

    // The right channel's inputs and guessed states, where a long block keeps its envelope's.
    auto* rightInput = envelopeInputs.data();
    auto* guessedRightStates = envelopeStates.data();

    for (size_t i = 0; i < n; ++i)
    {
        // A non-finite input, or one whose square overflows, would poison the envelope and both
        // filters for good.
        const float x = usableInput (left[i]);
        const float xRight = usableInput (right[i]);
        rightInput[i] = xRight;

        leftState = nextEnvelopeState (leftState, x, drives[i]);
        guessedRightState = nextEnvelopeState (guessedRightState, xRight, drives[n + i]);
        guessedRightStates[i] = guessedRightState;

        left[i] = filterAndLimit (low, high, outputScale * leftState, gains[i]);
        right[i] = outputScale * guessedRightState;
    }

    float rightState = leftState;
    envelope = guessedRightState;

    for (size_t i = 0; i < n; ++i)
    {
        rightState = nextEnvelopeState (rightState, rightInput[i], drives[n + i]);

        if (std::memcmp (&rightState, &guessedRightStates[i], sizeof (float)) == 0)
            break;

        right[i] = outputScale * rightState;

        if (i == n - 1)
            envelope = rightState;
    }

    for (size_t i = 0; i < n; ++i)
        right[i] = filterAndLimit (low, high, right[i], gains[n + i]);

    lowShelf = low;
    highShelf = high;
}

#if ORVANT_SSE_KERNELS
/*  The same idea as the stereo run's, carried further for long blocks: the envelope's path through
    the left channel and on through the right is cut into segments, each run from a guess
    (the envelope the block starts with, a few samples before the segment) beside the others; the
    first starts at the block with its true state. Then, segment by segment, the true run is taken
    up from the previous segment's true end until it meets the guessed one. Every state is what
    running in order gives, operation for operation. The states are kept as the segments ran them,
    side by side: segment k's step j at j * numSegments + k. */
ORVANT_WIDE_VECTORS void SaturationProcessor::runEnvelopeInSegments (const float* left, const float* right, size_t numSamples,
                                                                     [[maybe_unused]] bool steadyDrive)
{
    const size_t total = 2 * numSamples;
    const size_t segmentLength = segmentLengthFor (numSamples);

    takeUsableInputs (left, envelopeInputs.data(), numSamples);
    takeUsableInputs (right, envelopeInputs.data() + numSamples, numSamples);

    // The last segment may be short: what it runs past the block is never used.
    for (size_t i = total; i < numSegments * segmentLength; ++i)
    {
        envelopeInputs[i] = 0.0f;
        drives[i] = drives[total - 1];
    }

#if ORVANT_AVX2_KERNELS
    const auto runUpEnds = wideKernels ? runSegmentsEightWide (segmentLength, steadyDrive) : runSegmentsSideBySide (segmentLength);
#else
    const auto runUpEnds = runSegmentsSideBySide (segmentLength);
#endif

    // The first segment ran from the true state; each next one takes up the true run, unless its
    // run-up already ended where the true run stands: then it is the true run.
    const auto lastState = [this] (size_t segment, size_t length) { return envelopeStates[(length - 1) * numSegments + segment]; };
    const size_t usedSegments = (total + segmentLength - 1) / segmentLength;

    if (everyRunUpMet (runUpEnds, envelopeStates.data() + (segmentLength - 1) * numSegments, usedSegments))
    {
        envelope = lastState (usedSegments - 1, total - (usedSegments - 1) * segmentLength);
        return;
    }

    float state = lastState (0, segmentLength);

    for (size_t segment = 1; segment * segmentLength < total; ++segment)
    {
        const size_t length = std::min (segmentLength, total - segment * segmentLength);
        state = std::memcmp (&state, &runUpEnds[segment], sizeof (float)) == 0 ? lastState (segment, length)
                                                                               : rejoinGuessedRun (state, segment, segmentLength, length);
    }

    envelope = state;
}

// Usually every run-up has ended where the segment before ends: then every guessed run is the true
// run, which one look at the segments' last steps shows.
bool SaturationProcessor::everyRunUpMet (const std::array<float, numSegments>& runUpEnds, const float* lastSteps, size_t usedSegments) noexcept
{
    // Segment k's run-up end against segment k - 1's last state, all at once, bit for bit.
    return std::memcmp (runUpEnds.data() + 1, lastSteps, (usedSegments - 1) * sizeof (float)) == 0;
}

// The segments' states are side by side, a step at a time; the outputs go in order over the inputs,
// which are spent.
ORVANT_WIDE_VECTORS float* SaturationProcessor::takeOutputsInOrder (size_t segmentLength) noexcept
{
    const float* states = envelopeStates.data();
    float* outputs = envelopeInputs.data();
    size_t step = 0;

#if ORVANT_EIGHT_SAMPLE_VECTORS
    static_assert (numSegments % 8 == 0, "eight steps of eight segments at a time, transposed");

    for (; step + 8 <= segmentLength; step += 8)
    {
        for (size_t group = 0; group < numSegments; group += 8)
        {
            std::array<EightSamples, 8> rows, runs;

            ORVANT_UNROLLED
            for (size_t r = 0; r < 8; ++r)
                std::memcpy (&rows[r], states + (step + r) * numSegments + group, sizeof (EightSamples));

            transposeEight (rows, runs);

            for (size_t k = 0; k < 8; ++k)
            {
                const EightSamples scaled = runs[k] * outputScale;
                std::memcpy (outputs + (group + k) * segmentLength + step, &scaled, sizeof (EightSamples));
            }
        }
    }
#endif

    for (; step < segmentLength; ++step)
        for (size_t segment = 0; segment < numSegments; ++segment)
            outputs[segment * segmentLength + step] = outputScale * states[step * numSegments + segment];

    return outputs;
}

float SaturationProcessor::rejoinGuessedRun (float state, size_t segment, size_t segmentLength, size_t length) noexcept
{
    const float* x = envelopeInputs.data() + segment * segmentLength;
    const float* d = drives.data() + segment * segmentLength;
    float* states = envelopeStates.data() + segment;

    for (size_t j = 0; j < length; ++j)
    {
        state = nextEnvelopeState (state, x[j], d[j]);

        if (std::memcmp (&state, &states[j * numSegments], sizeof (float)) == 0)
            return states[(length - 1) * numSegments];

        states[j * numSegments] = state;
    }

    return state;
}
#endif

} // namespace orvant
