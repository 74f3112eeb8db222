/*
 * Widens a stereo signal in three frequency bands, in place. Each piece of a block passes through
 * two steps that share per-sample arrays: splitIntoBands runs the filters and stores their outputs
 * with the ramped depth, then widenBands reads those back and writes the sum of the bands. The
 * filters and the ramp carry state from sample to sample, so pieces must run in order. prepare
 * sets the coefficients for the sample rate and has to come before process.
 */
#include "ImmersionProcessor.h"
#include "WideVectors.h"

namespace
{
    using Coefficients = juce::dsp::IIR::Coefficients<float>;

    constexpr double depthRampSeconds = 0.1;

    /** One band's mid plus or minus its widened side. */
    struct Widened
    {
        float plus, minus;
    };

    // A widening of 1 gives left and right back, and plus + minus stays left + right whatever the
    // widening. For example, 1 and 0 widened by 1.5 have mid 0.5 and side 0.75, giving 1.25 and
    // -0.25.
    Widened widen (float bandLeft, float bandRight, float widening) noexcept
    {
        const float mid = (bandLeft + bandRight) * 0.5f;
        const float side = (bandLeft - bandRight) * 0.5f * widening;
        return { mid + side, mid - side };
    }
}

void ImmersionProcessor::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;

    const auto lowPassAtSplit = Coefficients::makeLowPass (sampleRate, lowSplitHz);
    const auto highPassAtSplit = Coefficients::makeHighPass (sampleRate, lowSplitHz);
    const auto midBandLowPass = Coefficients::makeLowPass (sampleRate, highSplitHz);
    const auto highBandHighPass = Coefficients::makeHighPass (sampleRate, highSplitHz);

    // The lane names fit the first stage only: in bands, the low lanes carry the middle band and
    // the upper lanes the high band.
    for (auto lane : { lowLeft, lowRight })
    {
        split.setCoefficients (lane, *lowPassAtSplit);
        bands.setCoefficients (lane, *midBandLowPass);
    }

    for (auto lane : { upperLeft, upperRight })
    {
        split.setCoefficients (lane, *highPassAtSplit);
        bands.setCoefficients (lane, *highBandHighPass);
    }

    split.reset();
    bands.reset();

    depth.reset (sampleRate, depthRampSeconds);
}

void ImmersionProcessor::reset()
{
    split.reset();
    bands.reset();

    depth.reset (sampleRate, depthRampSeconds);
}

void ImmersionProcessor::process (juce::AudioBuffer<float>& buffer, float newDepth)
{
    const int numSamples = buffer.getNumSamples();

    // Here the block passes through untouched, and neither the filters nor the depth ramp advance.
    if (buffer.getNumChannels() < 2 || numSamples == 0 || newDepth < bypassDepth)
        return;

    depth.setTargetValue (juce::jlimit (0.0f, 1.0f, newDepth));

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);

    // Both steps index the shared arrays from zero, so a piece must be widened before the next is
    // split over it.
    for (int start = 0; start < numSamples; start += pieceSamples)
    {
        const int count = juce::jmin (pieceSamples, numSamples - start);
        splitIntoBands (left + start, right + start, count);
        widenBands (left + start, right + start, count);
    }
}

void ImmersionProcessor::splitIntoBands (const float* left, const float* right, int count) noexcept
{
    for (size_t i = 0; i < static_cast<size_t> (count); ++i)
    {
        depths[i] = depth.getNextValue();

        BiquadLanes::Values in;
        in[lowLeft] = in[upperLeft] = left[i];
        in[lowRight] = in[upperRight] = right[i];
        const auto& splitOut = splitOutputs[i] = split.processSample (in);

        // Both 2 kHz filters take the split's high side.
        in[lowLeft] = in[upperLeft] = splitOut[upperLeft];
        in[lowRight] = in[upperRight] = splitOut[upperRight];
        bandOutputs[i] = bands.processSample (in);
    }
}

ORVANT_WIDE_VECTORS void ImmersionProcessor::widenBands (float* left, float* right, int count) const noexcept
{
    for (size_t i = 0; i < static_cast<size_t> (count); ++i)
    {
        const float k = depths[i];
        const auto& splitOut = splitOutputs[i];
        const auto& bandsOut = bandOutputs[i];

        const auto low = widen (splitOut[lowLeft], splitOut[lowRight], 1.0f + lowBandWidening * k);
        const auto mid = widen (bandsOut[lowLeft], bandsOut[lowRight], 1.0f + midBandWidening * k);
        const auto high = widen (bandsOut[upperLeft], bandsOut[upperRight], 1.0f + highBandWidening * k);

        left[i] = low.plus + mid.plus + high.plus;
        right[i] = low.minus + mid.minus + high.minus;
    }
}
