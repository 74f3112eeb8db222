// The engine and stages as they first landed, one sample at a time: the reference the
// product's fast forms must match sample for sample. Built only into the tests.
#include <utility>

#include "ImmersionProcessor.h"
#include "dsp/primitives/FilterDesign.h"

namespace reference
{

namespace
{
    using Coefficients = juce::dsp::IIR::Coefficients<float>;

    // At 48 kHz a change of depth is spread over 4800 samples.
    constexpr double depthRampSeconds = 0.1;

    void preparePair (juce::dsp::IIR::Filter<float>& left, juce::dsp::IIR::Filter<float>& right,
                      const Coefficients::Ptr& coefficients, const juce::dsp::ProcessSpec& spec)
    {
        // The pair shares coefficients, but each filter keeps its own history, so left and right
        // do not mix here.
        left.coefficients = right.coefficients = coefficients;
        left.prepare (spec);
        right.prepare (spec);
    }

    /** One band's mid plus or minus its widened side. */
    struct Widened
    {
        float plus, minus;
    };

    // A widening of 1 gives the two inputs back. With 1 on the left, 0 on the right and a widening
    // of 2, mid is 0.5 and side 1, giving 1.5 and -0.5.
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

    preparePair (lowBandLowPass.left, lowBandLowPass.right, orvant::FilterDesign::shared (orvant::FilterDesign::lowPass (sampleRate, lowSplitHz)), spec);
    preparePair (splitHighPass.left, splitHighPass.right, orvant::FilterDesign::shared (orvant::FilterDesign::highPass (sampleRate, lowSplitHz)), spec);
    preparePair (midBandLowPass.left, midBandLowPass.right, orvant::FilterDesign::shared (orvant::FilterDesign::lowPass (sampleRate, highSplitHz)), spec);
    preparePair (highBandHighPass.left, highBandHighPass.right, orvant::FilterDesign::shared (orvant::FilterDesign::highPass (sampleRate, highSplitHz)), spec);

    depth.reset (sampleRate, depthRampSeconds);
    startAtDepth = true;   // the next block takes its depth at once, whatever the last run left
}

void ImmersionProcessor::reset()
{
    for (auto* pair : { &lowBandLowPass, &splitHighPass, &midBandLowPass, &highBandHighPass })
    {
        pair->left.reset();
        pair->right.reset();
    }

    depth.reset (sampleRate, depthRampSeconds);
    startAtDepth = true;   // the next block takes its depth at once, whatever the last run left
}

void ImmersionProcessor::process (juce::AudioBuffer<float>& buffer, float newDepth)
{
    const int numSamples = buffer.getNumSamples();

    // Returns before the target is stored, so a bypassed block leaves the earlier depth in place
    // and startAtDepth still set.
    if (buffer.getNumChannels() < 2 || numSamples == 0 || newDepth < bypassDepth)
        return;

    depth.setTargetValue (juce::jlimit (0.0f, 1.0f, newDepth));

    // The flag is cleared only by a block that is really processed. That block jumps to its depth;
    // later ones ramp towards theirs.
    if (std::exchange (startAtDepth, false))
        depth.setCurrentAndTargetValue (depth.getTargetValue());

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);

    for (int i = 0; i < numSamples; ++i)
    {
        // Taken once per sample and used for both channels, so the ramp advances at the same speed
        // on each side.
        const float k = depth.getNextValue();

        const float lowL = lowBandLowPass.left.processSample (left[i]);
        const float lowR = lowBandLowPass.right.processSample (right[i]);
        // Both upper bands are cut from this high-passed signal, while the low band comes straight
        // from the input.
        const float hL = splitHighPass.left.processSample (left[i]);
        const float hR = splitHighPass.right.processSample (right[i]);
        const float midL = midBandLowPass.left.processSample (hL);
        const float midR = midBandLowPass.right.processSample (hR);
        const float highL = highBandHighPass.left.processSample (hL);
        const float highR = highBandHighPass.right.processSample (hR);

        // At full depth the side factors are 1.3, 2 and 2.5 from low to high; at zero depth all
        // three are 1 and the output is the plain sum of the bands.
        const auto low = widen (lowL, lowR, 1.0f + lowBandWidening * k);
        const auto mid = widen (midL, midR, 1.0f + midBandWidening * k);
        const auto high = widen (highL, highR, 1.0f + highBandWidening * k);

        // The side parts cancel when left and right are added, so depth does not alter the mono
        // sum beyond rounding.
        left[i] = low.plus + mid.plus + high.plus;
        right[i] = low.minus + mid.minus + high.minus;
    }
}
} // namespace reference
