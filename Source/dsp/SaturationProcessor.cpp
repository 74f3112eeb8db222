#include "SaturationProcessor.h"
#include "Finite.h"
#include "Smoothing.h"
#include "WideVectors.h"

#if ORVANT_SSE_KERNELS
 #include <immintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>

namespace orvant
{

namespace
{
    using Coefficients = juce::dsp::IIR::Coefficients<float>;
    using ArrayCoefficients = juce::dsp::IIR::ArrayCoefficients<float>;

    constexpr double rampSeconds = 0.05;
    constexpr float lowShelfHz = 500.0f, highShelfHz = 2000.0f, shelfQ = 0.707f;
    constexpr float lowTiltDb = -12.0f, highTiltDb = 10.0f;

    constexpr float envelopeMemory = 0.98f, envelopeInput = 0.02f;
    constexpr float baseDrive = 0.65f, envelopeDrive = 3.2f, curveGain = 6.0f;
    constexpr float thresholdAtUnityDrive = 0.4f, thresholdPerDrive = 0.035f, minimumThreshold = 0.05f;
    constexpr float clippedShare = 0.9f, envelopeShare = 0.1f, outputScale = 0.85f;
    constexpr float outputLimit = 2.0f;

    // A stereo block at least this long runs its envelope in segments side by side: at 64 a
    // segment is 16 samples, and with its run-up still far cheaper than the two-chain run
    // (measured on Inferno in instructions).
    constexpr size_t segmentedBlockLength = 64;
    // Each guessed run starts this many samples before its segment: runs from different states
    // meet within a few samples, so the guess has usually met the true run by the segment's start
    // and the rejoin stops at once (at 64-sample blocks it otherwise ran most segments again).
    constexpr size_t warmUpSteps = 8;

    float gainFactor (float dB) { return juce::Decibels::decibelsToGain (dB, -100.0f); }

    /** The output gain and the limit, after the tilt. Written without std::isfinite so that
        loops over it vectorise. */
    forcedinline float gainAndLimit (float tilted, float gain) noexcept
    {
        return juce::jlimit (-outputLimit, outputLimit, finiteOrZero (tilted * gain));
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
    lowShelfCoefficients = new Coefficients (ArrayCoefficients::makeLowShelf (sampleRate, lowShelfHz, shelfQ, 1.0f));
    highShelfCoefficients = new Coefficients (ArrayCoefficients::makeHighShelf (sampleRate, highShelfHz, shelfQ, 1.0f));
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
    *lowShelfCoefficients = ArrayCoefficients::makeLowShelf (sampleRate, lowShelfHz, shelfQ, gainFactor (lowTiltDb * t));
    *highShelfCoefficients = ArrayCoefficients::makeHighShelf (sampleRate, highShelfHz, shelfQ, gainFactor (highTiltDb * t));
    lowShelf.setCoefficients (*lowShelfCoefficients);
    highShelf.setCoefficients (*highShelfCoefficients);
}

float SaturationProcessor::outputGainFor (float dB) noexcept
{
    if (dB != lastOutputGainDb)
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
    if (numChannels == 2 && channels[0] != nullptr && channels[1] != nullptr && channels[0] != channels[1]
        && 2 * static_cast<size_t> (numSamples) <= envelopeStates.size())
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

    drawValues (smoothedDrive, drives.data(), 2 * n);

    if (smoothedOutputGainDb.isSmoothing())
    {
        drawValues (smoothedOutputGainDb, gains.data(), 2 * n);

        for (size_t i = 0; i < 2 * n; ++i)
            gains[i] = outputGainFor (gains[i]);
    }
    else
    {
        std::fill_n (gains.begin(), 2 * n, outputGainFor (smoothedOutputGainDb.getTargetValue()));
    }

   #if ORVANT_SSE_KERNELS
    if (n >= segmentedBlockLength)
    {
        runEnvelopeInSegments (left, right, n);

        // The envelope's outputs, left then right, through the tilt in place of the states.
        float* tilted = envelopeStates.data();

        for (size_t i = 0; i < 2 * n; ++i)
            tilted[i] = outputScale * tilted[i];

        Biquad::processInSeries (lowShelf, highShelf, tilted, 2 * n);

        for (size_t i = 0; i < n; ++i)
            left[i] = gainAndLimit (tilted[i], gains[i]);

        for (size_t i = 0; i < n; ++i)
            right[i] = gainAndLimit (tilted[n + i], gains[n + i]);

        return;
    }
   #endif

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
    the left channel and on through the right is cut into eight segments, each run from a guess
    (the envelope the block starts with, a few samples before the segment) beside the others, four
    to a register; the first starts at the block with its true state. Then, segment by
    segment, the true run is taken up from the previous segment's true end until it meets the
    guessed one. Every state is what running in order gives, operation for operation. */
ORVANT_WIDE_VECTORS void SaturationProcessor::runEnvelopeInSegments (const float* left, const float* right, size_t numSamples)
{
    const size_t total = 2 * numSamples;
    const size_t segmentLength = (total + numSegments - 1) / numSegments;

    for (size_t i = 0; i < numSamples; ++i)
    {
        envelopeInputs[i] = usableInput (left[i]);
        envelopeInputs[numSamples + i] = usableInput (right[i]);
    }

    // The last segment may be short: what it runs past the block is never used.
    for (size_t i = total; i < numSegments * segmentLength; ++i)
    {
        envelopeInputs[i] = 0.0f;
        drives[i] = drives[total - 1];
    }

    const auto runUpEnds = runSegmentsSideBySide (segmentLength);

    // The first segment ran from the true state; each next one takes up the true run, unless its
    // run-up already ended where the true run stands: then it is the true run.
    float state = envelopeStates[segmentLength - 1];

    for (size_t from = segmentLength, segment = 1; from < total; from += segmentLength, ++segment)
    {
        const size_t to = std::min (total, from + segmentLength);
        state = std::memcmp (&state, &runUpEnds[segment], sizeof (float)) == 0 ? envelopeStates[to - 1]
                                                                               : rejoinGuessedRun (state, from, to);
    }

    envelope = state;
}

float SaturationProcessor::rejoinGuessedRun (float state, size_t from, size_t to) noexcept
{
    for (size_t i = from; i < to; ++i)
    {
        state = nextEnvelopeState (state, envelopeInputs[i], drives[i]);

        if (std::memcmp (&state, &envelopeStates[i], sizeof (float)) == 0)
            return envelopeStates[to - 1];

        envelopeStates[i] = state;
    }

    return state;
}

// nextEnvelopeState's operations, in order, on four segments a register, two registers a step.
ORVANT_WIDE_VECTORS std::array<float, SaturationProcessor::numSegments> SaturationProcessor::runSegmentsSideBySide (size_t steps)
{
    static_assert (numSegments == 8, "two registers of four segments");
    static_assert (2 * segmentedBlockLength / numSegments >= warmUpSteps, "a run-up lies within the segment before");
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
    const auto scatter = [steps] (float* values, size_t first, __m128 lanes)
    {
        for (size_t k = 0; k < 4; ++k, lanes = _mm_shuffle_ps (lanes, lanes, _MM_SHUFFLE (0, 3, 2, 1)))
            values[first + k * steps] = _mm_cvtss_f32 (lanes);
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
        scatter (states, step, low);
        scatter (states, 4 * steps + step, high);
    }

    return runUpEnds;
}
#endif

} // namespace orvant
