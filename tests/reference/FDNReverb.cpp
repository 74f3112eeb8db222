// The engine and stages as they first landed, one sample at a time: the reference the
// product's fast forms must match sample for sample. Built only into the tests.
#include "FDNReverb.h"
#include "dsp/primitives/PortableMath.h"
#include "dsp/primitives/FilterDesign.h"

#include "dsp/primitives/ExactlyEqual.h"

#include <cmath>

namespace reference
{

namespace
{
    using Coefficients = juce::dsp::IIR::Coefficients<float>;

    constexpr double referenceRate = 48000.0;
    // Counted in samples and not scaled with the rate, so the longest pre-delay in time shrinks as
    // the rate rises: 200 ms at 44.1 kHz, 183.75 ms at 48 kHz.
    constexpr int preDelayMaximumSamples = 8820;
    constexpr int lineAdjustmentRange = 21;    // nextInt (21) - 10: -10..+10 samples
    constexpr int lineAdjustmentOffset = 10;
    constexpr float initialDecaySeconds = 10.0f;
    constexpr float decayChangeThreshold = 0.01f;
    constexpr float minimumDecaySeconds = 0.1f, maximumDecaySeconds = 30.0f;
    constexpr float lnOneThousandth = -6.9078f;  // -60 dB
    // Keeps the gain of a line below one whatever the decay. At 48 kHz the longest decay, 30 s,
    // needs about 0.987, so the cap is not reached there.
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
    // Each side sums eight lines; this factor brings the power of eight unrelated signals back to
    // that of one.
    const float inverseSqrtEight = 1.0f / std::sqrt (8.0f);

    constexpr int walkPacing = 128;          // a walk moves once every 129 samples
    // A walk runs between -1 and 1, so going from 0 to a limit takes at least 334 moves, about 0.9
    // s at 48 kHz. The excursion there is 67.2 samples, so one move shifts a delay by about 0.2
    // samples at most.
    constexpr float walkStep = 0.003f;
    constexpr float walkExcursionSeconds = 0.0014f;

    constexpr size_t feedbackSharedStep = 0;   // the diffusion step run on the input and on the feedback

    float finiteOrZero (float x) noexcept { return std::isfinite (x) ? x : 0.0f; }

    /** Gives two filters one shared coefficient set, then clears their state. */
    void prepareSharedPair (juce::dsp::IIR::Filter<float>& left, juce::dsp::IIR::Filter<float>& right,
                            const Coefficients::Ptr& coefficients, const juce::dsp::ProcessSpec& spec)
    {
        left.coefficients = coefficients;
        right.coefficients = coefficients;
        left.prepare (spec);
        right.prepare (spec);
    }

    void prepareFilter (juce::dsp::IIR::Filter<float>& filter, const Coefficients::Ptr& coefficients,
                        const juce::dsp::ProcessSpec& spec)
    {
        filter.coefficients = coefficients;
        filter.prepare (spec);
    }
}

// The limits meet the curve without a step: at x = 3 the fraction is 3 * 36 / 108 = 1. NaN fails
// both comparisons and comes out as NaN.
float fastTanh (float x) noexcept
{
    if (x < -3.0f)
        return -1.0f;

    if (x > 3.0f)
        return 1.0f;

    return x * (27.0f + x * x) / (27.0f + 9.0f * x * x);
}

//==============================================================================
void FDNReverb::DiffusionStep::prepare (const juce::dsp::ProcessSpec& spec, const std::array<size_t, numLines>& lengths)
{
    for (size_t j = 0; j < numLines; ++j)
    {
        // The maximum comes first because setDelay clamps to it.
        delay[j].setMaximumDelayInSamples (static_cast<int> (lengths[j]));
        delay[j].prepare (spec);
        delay[j].setDelay (static_cast<float> (lengths[j]));
    }
}

void FDNReverb::DiffusionStep::reset()
{
    for (auto& line : delay)
        line.reset();
}

void FDNReverb::DiffusionStep::process (Vector& x)
{
    Vector out;

    // Read before write, so a line of length t returns the value written t writes earlier.
    for (size_t j = 0; j < numLines; ++j)
    {
        out[j] = delay[j].popSample (0);
        delay[j].pushSample (0, x[j]);
    }

    applyHadamard16 (out);
    x = out;
}

// Two passes of 4-point butterflies replace a 16 by 16 product: the first mixes within each group
// of four neighbours, the second mixes across the groups.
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

    // Reads only t, so writing x here cannot disturb a value that is still needed.
    for (size_t j = 0; j < 4; ++j)
    {
        const float w0 = t[j], w1 = t[j + 4], w2 = t[j + 8], w3 = t[j + 12];
        x[j] = w0 + w1 + w2 + w3;
        x[j + 4] = w0 - w1 + w2 - w3;
        x[j + 8] = w0 + w1 - w2 - w3;
        x[j + 12] = w0 - w1 - w2 + w3;
    }

    // Each pass doubles the vector's length, so a quarter restores it. A lone 1 in x[0] becomes
    // sixteen ones after both passes, then sixteen values of 0.25, whose squares again add up to
    // 1.
    for (auto& value : x)
        value *= 0.25f;
}

//==============================================================================
void FDNReverb::FDNDelayLine::prepare (const juce::dsp::ProcessSpec& spec, size_t length)
{
    delay.setMaximumDelayInSamples (static_cast<int> (length));
    delay.prepare (spec);
    // Kept apart from the delay line's own setting, because processSample sets a new delay every
    // sample and needs a fixed centre for the walk.
    baseDelay = static_cast<float> (length);
    delay.setDelay (baseDelay);

    // Coefficients first, so preparing sizes each filter's state for second order.
    prepareFilter (lowShelf, orvant::FilterDesign::shared (orvant::FilterDesign::lowShelf (spec.sampleRate, lowShelfHz, shelfQ, unityGain)), spec);
    // At unity gain the shelves and the peak leave the signal flat. Only highShelf is rewritten
    // later, by setDamping, so prepare also undoes any damping set before it.
    prepareFilter (peak, orvant::FilterDesign::shared (orvant::FilterDesign::peak (spec.sampleRate, peakHz, peakQ, unityGain)), spec);
    prepareFilter (highShelf, orvant::FilterDesign::shared (orvant::FilterDesign::highShelf (spec.sampleRate, dampingShelfHz, shelfQ, unityGain)), spec);
}

void FDNReverb::FDNDelayLine::reset()
{
    delay.reset();
    lowShelf.reset();
    peak.reset();
    highShelf.reset();
}

//==============================================================================
void FDNReverb::EarlyReflection::prepare (const juce::dsp::ProcessSpec& spec, float leftMs, float rightMs,
                                          float leftGainIn, float rightGainIn)
{
    // The cast truncates, and 0.015f lies just under 0.015, so 48 kHz gives 719 samples.
    const int maxDelay = static_cast<int> (static_cast<double> (erMaximumSeconds) * spec.sampleRate);

    for (auto* line : { &leftDelay, &rightDelay })
    {
        line->setMaximumDelayInSamples (maxDelay);
        line->prepare (spec);
    }

    const auto rate = static_cast<float> (spec.sampleRate);
    // The result keeps its fraction, which the linear interpolation uses: 0.3 ms at 48 kHz is 14.4
    // samples.
    leftDelay.setDelay (leftMs * rate / 1000.0f);
    rightDelay.setDelay (rightMs * rate / 1000.0f);
    leftGain = leftGainIn;
    rightGain = rightGainIn;
}

void FDNReverb::EarlyReflection::reset()
{
    leftDelay.reset();
    rightDelay.reset();
}

//==============================================================================
FDNReverb::FDNReverb()
{
    // Identity until prepare builds the real matrix: the other entries start at zero, so each line
    // would feed only itself.
    for (size_t k = 0; k < numLines; ++k)
        feedbackMatrix[k][k] = 1.0f;
}

size_t FDNReverb::scaleDelayTime (size_t samplesAt48k) const
{
    if (sampleRate <= 0.0)
        return samplesAt48k;

    // Truncates: 1009 samples at 48 kHz become 927 at 44.1 kHz (927.02 before the cast).
    return static_cast<size_t> (static_cast<double> (samplesAt48k) * sampleRate / referenceRate);
}

void FDNReverb::prepare (const juce::dsp::ProcessSpec& spec)
{
    if (spec.sampleRate <= 0.0 || spec.maximumBlockSize == 0 || spec.numChannels == 0)
        return;

    // Set before anything else, since scaleDelayTime, configureERTaps and setDecayTime all read
    // the member rather than the spec.
    sampleRate = spec.sampleRate;
    walkExcursion = walkExcursionSeconds * static_cast<float> (sampleRate);

    preDelayLine.setMaximumDelayInSamples (preDelayMaximumSamples);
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

            // Receives the halved lengths, and so does diffusionSteps[0] below. A delay of 96
            // gives 48 to each pass; at 44.1 kHz, 108 scales to 99 and gives 50 to each.
            feedbackDiffusionStep.prepare (spec, lengths);
        }

        diffusionSteps[i].prepare (spec, lengths);
    }

    // Seeded by the rate alone, so the lengths are the same on every run.
    juce::Random lengthRandom (static_cast<juce::int64> (static_cast<int> (sampleRate)));

    for (size_t l = 0; l < numLines; ++l)
    {
        const auto nominal = static_cast<int> (scaleDelayTime (fdnDelayLengths[l]));
        // One draw per line, in line order, so adding or moving a draw changes the lengths that
        // follow. At 48 kHz the first line ends up between 999 and 1019 samples.
        const int adjustment = lengthRandom.nextInt (lineAdjustmentRange) - lineAdjustmentOffset;
        delayLines[l].prepare (spec, static_cast<size_t> (nominal + adjustment));
    }

    prepareSharedPair (inputHighPassLeft, inputHighPassRight, orvant::FilterDesign::shared (orvant::FilterDesign::highPass (sampleRate, inputHighPassHz)), spec);
    prepareFilter (outputHighPass, orvant::FilterDesign::shared (orvant::FilterDesign::highPass (sampleRate, outputHighPassHz)), spec);

    configureERTaps();

    prepareSharedPair (erLowPassLeft, erLowPassRight, orvant::FilterDesign::shared (orvant::FilterDesign::lowPass (sampleRate, erLowPassHz)), spec);

    updateFeedbackMatrix();
    reset();

    // Prepare ends on default settings: full width, no pre-delay, a 10 s decay and flat damping. A
    // caller has to apply its own settings after prepare, not before.
    stereoWidth.setCurrentAndTargetValue (1.0f);
    preDelaySamples.setCurrentAndTargetValue (0.0f);
    setDecayTime (initialDecaySeconds);
}

void FDNReverb::configureERTaps()
{
    const juce::dsp::ProcessSpec spec { sampleRate, erSpecBlockSize, 2 };
    const auto& pattern = universalERPattern;

    for (size_t j = 0; j < numEarlyReflections; ++j)
        earlyReflections[j].prepare (spec, pattern[0][j], pattern[1][j], pattern[2][j], pattern[3][j]);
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

    // The matrix is orthogonal, so it moves energy between lines without adding any. Entry [0][0]
    // is about -0.889, the rest of row 0 and column 0 about 0.118, the other diagonal entries
    // about 0.993 and what remains about -0.007.
    for (size_t k = 0; k < numLines; ++k)
        for (size_t l = 0; l < numLines; ++l)
            feedbackMatrix[k][l] = (k == l ? 1.0f : 0.0f) - 2.0f * v[k] * v[l];
}

void FDNReverb::reset()
{
    preDelayLine.reset();

    for (auto& step : diffusionSteps)
        step.reset();

    feedbackDiffusionStep.reset();

    for (auto& line : delayLines)
        line.reset();

    inputHighPassLeft.reset();
    inputHighPassRight.reset();
    outputHighPass.reset();

    for (auto& reflection : earlyReflections)
        reflection.reset();

    erLowPassLeft.reset();
    erLowPassRight.reset();

    // FDNDelayLine::reset leaves the walk alone, so it is centred here. Together with the fixed
    // seed and the zeroed counter, this makes every run after a reset repeat the same walks.
    for (auto& line : delayLines)
        line.walk = 0.0f;

    walkRandom.setSeed (walkSeed);
    walkUpdateCounter = 0;
    dormant = true;
}

//==============================================================================
void FDNReverb::setDecayTime (float seconds)
{
    const float decay = juce::jlimit (minimumDecaySeconds, maximumDecaySeconds, seconds);

    // lastDecayTime starts at -1, outside the clamped range, so the first call always gets past
    // this test.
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
    // At 48 kHz the nominal lengths average 2741 samples, or 0.0571 s. A 10 s decay then gives exp
    // (-6.9078 * 0.00571), about 0.961; 0.1 s gives about 0.019.
    const float gain = juce::jlimit (0.0f, maximumFeedbackGain, orvant::PortableMath::exp (lnOneThousandth * averageSeconds / decay));

    feedbackGains.fill (gain);
}

void FDNReverb::setDamping (float amount)
{
    // Linear in decibels: an amount of 0.5 gives -6.5 dB, a shelf gain of about 0.47. The amount
    // is not clamped here.
    const float dB = juce::jmap (amount, 0.0f, 1.0f, 0.0f, fullDampingDb);
    const float gain = orvant::PortableMath::decibelsToGain (dB, -100.0f);
    const auto values = orvant::FilterDesign::highShelf (sampleRate, dampingShelfHz, shelfQ, gain);

    // Written into each line's existing set: no allocation on the audio thread, state kept.
    for (auto& line : delayLines)
        *line.highShelf.coefficients = values;
}

void FDNReverb::setPreDelay (float milliseconds)
{
    const auto samples = static_cast<float> (static_cast<double> (milliseconds / 1000.0f) * sampleRate);
    // No ramp length is set for this value, so the target is taken at once. At 48 kHz, 100 ms
    // gives 4800 samples, while 200 ms would be 9600 and is held at 8820.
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

    // Read once per block, so pre-delay and width stay constant within a block and a change is
    // heard from the next one.
    preDelayLine.setDelay (preDelaySamples.getNextValue());
    const float width = stereoWidth.getCurrentValue();

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);

    for (int i = 0; i < buffer.getNumSamples(); ++i)
        processSample (left[i], right[i], width);
}

float FDNReverb::walkedDelay (float baseDelay, float walk, float excursion) noexcept
{
    // With a base of 1000 and an excursion of 67.2, a walk of -0.5 asks for 966.4 samples and a
    // walk of 0.5 for 1033.6.
    return juce::jlimit (baseDelay - excursion, baseDelay + excursion, baseDelay + walk * excursion);
}

void FDNReverb::updateRandomWalks()
{
    if (walkUpdateCounter < walkPacing)
    {
        ++walkUpdateCounter;
        return;
    }

    walkUpdateCounter = 0;

    // Each line draws its own step, evenly spread between -walkStep and +walkStep. The lines share
    // one generator, so their order decides which line gets which draw.
    for (auto& line : delayLines)
        line.walk = juce::jlimit (-1.0f, 1.0f, line.walk + (2.0f * walkRandom.nextFloat() - 1.0f) * walkStep);
}

void FDNReverb::processSample (float& left, float& right, float width)
{
    // Until the first sound after a reset nothing moves and the output is silence.
    if (dormant)
    {
        // NaN and infinity count as silence here. Since walks and counter also stand still, the
        // length of the silence before the first sound does not change the output.
        if (orvant::exactlyEqual (finiteOrZero (left), 0.0f) && orvant::exactlyEqual (finiteOrZero (right), 0.0f))
        {
            left = right = 0.0f;
            return;
        }

        dormant = false;
    }

    // One bad sample from upstream must not poison the input filters for the rest of the session.
    const float xL = inputHighPassLeft.processSample (finiteOrZero (left));
    const float xR = inputHighPassRight.processSample (finiteOrZero (right));
    const float m = (xL + xR) * 0.5f;

    // Pushed before it is popped, so a pre-delay of 0 returns the current sample. The other delay
    // lines are popped first.
    preDelayLine.pushSample (m);
    const float e = preDelayLine.popSample();

    float erL = 0.0f, erR = 0.0f;

    for (auto& reflection : earlyReflections)
    {
        // Both sides are fed the same mono signal; the stereo image of the taps comes from their
        // different delays and gains.
        const float readL = reflection.leftDelay.popSample (0);
        const float readR = reflection.rightDelay.popSample (0);
        reflection.leftDelay.pushSample (0, e);
        reflection.rightDelay.pushSample (0, e);
        erL += readL * reflection.leftGain;
        erR += readR * reflection.rightGain;
    }

    erL = erLowPassLeft.processSample (erL) * erGain;
    erR = erLowPassRight.processSample (erR) * erGain;

    Vector d;
    // The late network starts from m, not from the pre-delayed e, so the pre-delay moves only the
    // early reflections. With equal delays the Hadamard mix would gather sixteen equal copies in
    // lane 0; the different line lengths spread them out.
    d.fill (m);
    diffusionSteps[1].process (d);
    diffusionSteps[2].process (d);
    diffusionSteps[0].process (d);

    updateRandomWalks();

    Vector y;

    for (size_t l = 0; l < numLines; ++l)
    {
        auto& line = delayLines[l];
        // The delay is set before the read, so the walk just updated already applies to this
        // sample.
        line.delay.setDelay (walkedDelay (line.baseDelay, line.walk, walkExcursion));
        const float read = finiteOrZero (line.delay.popSample (0));
        // y feeds both the loop and the output. The output takes it before the feedback gain, so
        // the decay setting does not scale a line's first pass.
        y[l] = finiteOrZero (line.highShelf.processSample (line.peak.processSample (line.lowShelf.processSample (read))));
    }

    Vector f;
    for (size_t l = 0; l < numLines; ++l)
        f[l] = finiteOrZero (y[l] * feedbackGains[l]);

    Vector v;
    for (size_t k = 0; k < numLines; ++k)
    {
        float s = 0.0f;
        for (size_t l = 0; l < numLines; ++l)
            s += feedbackMatrix[k][l] * f[l];

        // Limits only the feedback sum; the new input is added after it, and the polarity then
        // flips the sign of both.
        s = juce::jlimit (-matrixLimit, matrixLimit, s);
        v[k] = (s + inputScale * d[k]) * fdnPolarities[k];
    }

    // Step 0's second pass, on the feedback vector, through its own lines.
    feedbackDiffusionStep.process (v);

    // Written only after every line has been read, so no line hears the current sample's feedback
    // early.
    for (size_t l = 0; l < numLines; ++l)
        delayLines[l].delay.pushSample (0, finiteOrZero (v[l]));

    float lateL = 0.0f, lateR = 0.0f;
    // Even lines go left and odd lines right, eight to each side.
    for (size_t l = 0; l < numLines; l += 2)
    {
        lateL += y[l];
        lateR += y[l + 1];
    }

    lateL = lateL * inverseSqrtEight * lateGain;
    lateR = lateR * inverseSqrtEight * lateGain;

    // Width scales only the late side signal. For a late left of 1 and right of 0, width 0 gives
    // 0.5 on both sides, width 1 gives 1 and 0 back, and width 2 gives 1.5 and -0.5.
    const float mid = (lateL + lateR) * 0.5f;
    const float side = (lateL - lateR) * 0.5f;

    // One high-pass for both sides: its state runs from the left sample into the right.
    const float outL = outputHighPass.processSample (mid + side * width);
    const float outR = outputHighPass.processSample (mid - side * width);

    // Early and late parts are summed before the clipper, so they share its headroom: a sum beyond
    // about 3.53 in size comes out as exactly 1 or -1.
    left = fastTanh (outputDrive * (erL + outL));
    right = fastTanh (outputDrive * (erR + outR));
}
} // namespace reference
