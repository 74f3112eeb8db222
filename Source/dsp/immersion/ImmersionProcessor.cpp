/*
 * Widens a stereo pair in three bands by scaling each band's side signal with a gliding depth. A
 * block is worked through in pieces: the depth ramp is drawn into depths, the biquad pipeline
 * writes its lane outputs to steps, and widenBands() reads both and overwrites the audio. When a
 * tone stage runs first, its processInto() is given the same filters and steps and calls the
 * widening run by run. prepare() must come before the first block, since it sets the filter
 * coefficients.
 */
#include <utility>

#include "ImmersionProcessor.h"
#include "dsp/primitives/FilterDesign.h"
#include "dsp/primitives/Smoothing.h"
#include "dsp/tone/ToneControl.h"
#include "dsp/vectors/WideVectors.h"

#include <cstring>

namespace orvant
{

namespace
{
    constexpr double depthRampSeconds = 0.1;

    /** One band's mid plus or minus its widened side. */
    struct Widened
    {
        float plus, minus;
    };

    // The mid is untouched, so plus and minus still add up to left plus right. With left 1.0,
    // right 0.5 and widening 2, mid is 0.75 and side 0.25 * 2 = 0.5, giving 1.25 and 0.25.
    // Widening 1 returns the band as it was.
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

    const auto lowPassAtSplit = FilterDesign::shared (FilterDesign::lowPass (sampleRate, lowSplitHz));
    const auto highPassAtSplit = FilterDesign::shared (FilterDesign::highPass (sampleRate, lowSplitHz));
    const auto midBandLowPass = FilterDesign::shared (FilterDesign::lowPass (sampleRate, highSplitHz));
    const auto highBandHighPass = FilterDesign::shared (FilterDesign::highPass (sampleRate, highSplitHz));

    // The second stage reuses the lane names: bandLanes + lowLeft is the mid band's low-pass, fed
    // by the split's high-pass in upperLeft and not by the low band.
    for (auto lane : { lowLeft, lowRight })
    {
        filters.setCoefficients (lane, *lowPassAtSplit);
        filters.setCoefficients (bandLanes + lane, *midBandLowPass);
    }

    for (auto lane : { upperLeft, upperRight })
    {
        filters.setCoefficients (lane, *highPassAtSplit);
        filters.setCoefficients (bandLanes + lane, *highBandHighPass);
    }

    filters.reset();

    // The ramp is counted in samples, so it has to follow the rate: 0.1 s is 4800 samples at 48
    // kHz.
    depth.reset (sampleRate, depthRampSeconds);
    startAtDepth = true; // the next block takes its depth at once, whatever the last run left
}

void ImmersionProcessor::reset()
{
    filters.reset();

    depth.reset (sampleRate, depthRampSeconds);
    startAtDepth = true; // the next block takes its depth at once, whatever the last run left
}

bool ImmersionProcessor::startBlock (const juce::AudioBuffer<float>& buffer, float newDepth) noexcept
{
    // Returning before the ramp or the flag is touched means a bypassed block does not use up
    // startAtDepth: the first block that does run still snaps to its depth.
    if (buffer.getNumChannels() < 2 || buffer.getNumSamples() == 0 || newDepth < bypassDepth)
        return false;

    depth.setTargetValue (juce::jlimit (0.0f, 1.0f, newDepth));

    if (std::exchange (startAtDepth, false))
        depth.setCurrentAndTargetValue (depth.getTargetValue());

    return true;
}

void ImmersionProcessor::process (juce::AudioBuffer<float>& buffer, float newDepth)
{
    if (! startBlock (buffer, newDepth))
        return;

    const int numSamples = buffer.getNumSamples();
    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);

    // Pieces keep within depths and steps: 600 samples run as 256, 256 and 88. The split only
    // reads the audio, so the widening can then overwrite it in place.
    for (int start = 0; start < numSamples; start += pieceSamples)
    {
        const int count = juce::jmin (pieceSamples, numSamples - start);
        splitIntoBands (left + start, right + start, count);
        widenBands (left + start, right + start, count);
    }
}

// The tone's chain and the band split's run in each other's waits; the split takes the tone's
// output from its rows, and only the widening writes to the buffer.
void ImmersionProcessor::processAfter (ToneControl& tone, juce::AudioBuffer<float>& buffer, float newDepth)
{
    if (! startBlock (buffer, newDepth))
    {
        // The tone stage must run even where the widening is bypassed.
        tone.process (buffer);
        return;
    }

    static_assert (ToneControl::updateInterval <= pieceSamples);
    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);

    // start is an offset into the buffer, while depths and steps are filled from index 0 for each
    // run. Drawing count values here moves the ramp one step per sample, as in process().
    tone.processInto (filters, steps.data(), left, right, buffer.getNumSamples(), [this, left, right] (int start, int count) {
        drawValues (depth, depths.data(), static_cast<size_t> (count));
        widenBands (left + start, right + start, count);
    });
}

void ImmersionProcessor::splitIntoBands (const float* left, const float* right, int count) noexcept
{
    drawValues (depth, depths.data(), static_cast<size_t> (count));

    // Fills count + 1 steps, because the last sample's bands come out one step late; a full piece
    // of 256 needs 257.
    filters.process (left, right, count, steps.data());
}

#if ORVANT_EIGHT_SAMPLE_VECTORS
namespace
{
    /** widen() on eight samples of a band at once. */
    forcedinline void widenEight (const EightSamples& bandLeft, const EightSamples& bandRight, const EightSamples& widening,
                                  EightSamples& plus, EightSamples& minus) noexcept
    {
        const EightSamples mid = (bandLeft + bandRight) * 0.5f;
        const EightSamples side = (bandLeft - bandRight) * 0.5f * widening;
        plus = mid + side;
        minus = mid - side;
    }
}
#endif

ORVANT_WIDE_VECTORS void ImmersionProcessor::widenBands (float* left, float* right, int count) const noexcept
{
    size_t i = 0;

#if ORVANT_EIGHT_SAMPLE_VECTORS
    static_assert (BiquadPipeline::numLanes == 8);

    // Eight samples at a time, their steps transposed lane by lane: sample k's split from step k,
    // its bands from step k + 1.
    for (; i + 8 <= static_cast<size_t> (count); i += 8)
    {
        std::array<EightSamples, 8> rows, lanes;

        for (size_t k = 0; k < 8; ++k)
        {
            EightSamples splitOut, bandsOut;
            std::memcpy (&splitOut, steps[i + k].data(), sizeof (EightSamples));
            std::memcpy (&bandsOut, steps[i + k + 1].data(), sizeof (EightSamples));
            // Indices 0 to 7 pick from splitOut and 8 to 15 from bandsOut: 0 and 1 are the low
            // pair, 12 to 15 the mid and high pairs. 10 and 11 only fill lanes 2 and 3, which the
            // widening does not read.
            rows[k] = __builtin_shufflevector (splitOut, bandsOut, 0, 1, 10, 11, 12, 13, 14, 15);
        }

        transposeEight (rows, lanes);

        EightSamples k;
        std::memcpy (&k, depths.data() + i, sizeof (EightSamples));

        EightSamples lowPlus, lowMinus, midPlus, midMinus, highPlus, highMinus;
        // At depth 0.5 the side factors are 1.15 for the lows, 1.5 for the mids and 1.75 for the
        // highs.
        widenEight (lanes[lowLeft], lanes[lowRight], 1.0f + lowBandWidening * k, lowPlus, lowMinus);
        widenEight (lanes[bandLanes + lowLeft], lanes[bandLanes + lowRight], 1.0f + midBandWidening * k, midPlus, midMinus);
        widenEight (lanes[bandLanes + upperLeft], lanes[bandLanes + upperRight], 1.0f + highBandWidening * k, highPlus, highMinus);

        const EightSamples leftOut = lowPlus + midPlus + highPlus;
        const EightSamples rightOut = lowMinus + midMinus + highMinus;
        std::memcpy (left + i, &leftOut, sizeof (EightSamples));
        std::memcpy (right + i, &rightOut, sizeof (EightSamples));
    }
#endif

    // Takes what the groups of eight leave, the last 4 of 20 samples for instance, or the whole
    // piece where there are no such vectors.
    for (; i < static_cast<size_t> (count); ++i)
    {
        const float k = depths[i];
        const auto& splitOut = steps[i];
        // Taking the bands from step i instead would add the previous sample's mids and highs to
        // this sample's lows.
        const auto& bandsOut = steps[i + 1];

        const auto low = widen (splitOut[lowLeft], splitOut[lowRight], 1.0f + lowBandWidening * k);
        const auto mid = widen (bandsOut[bandLanes + lowLeft], bandsOut[bandLanes + lowRight], 1.0f + midBandWidening * k);
        const auto high = widen (bandsOut[bandLanes + upperLeft], bandsOut[bandLanes + upperRight], 1.0f + highBandWidening * k);

        left[i] = low.plus + mid.plus + high.plus;
        right[i] = low.minus + mid.minus + high.minus;
    }
}

} // namespace orvant
