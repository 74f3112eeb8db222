#include <utility>

#include "SignalChain.h"

#include "core/ParamIDs.h"
#include "dsp/primitives/ExactlyEqual.h"
#include "dsp/primitives/Finite.h"
#include "dsp/vectors/WideVectors.h"

#include <cmath>
#include <cstring>

namespace orvant
{

namespace
{
    constexpr float infernoOutputGainDb = -16.0f;
    constexpr float shimmerLayerGain = 0.35f;
    constexpr double smoothingSeconds = 0.05;
    constexpr float decayChangeThreshold = 0.01f;
    constexpr float hueChangeThreshold = 0.001f;
    constexpr float immersionThreshold = 0.001f;
    constexpr float activityRmsThreshold = 0.001f;
    // Low shelf 250 Hz and high shelf 8 kHz, both flat: the tone stage's own hue tilt does the colouring.
    constexpr float toneLowShelfHz = 250.0f;
    constexpr float toneHighShelfHz = 8000.0f;
    constexpr float toneShelfGainDb = 0.0f;

    /** The stages treat NaN and infinity from upstream as silence; the dry path must as well,
        or a broken plug-in before this one would reach the speakers through the blend. */
    ORVANT_WIDE_VECTORS void copyFinite (const float* from, float* to, int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
            to[i] = finiteOrZero (from[i]);
    }

    /** to plus from at gain, as the buffer's addFrom computes it; built for the processor, where
        the framework's loop is four lanes wide. */
    ORVANT_WIDE_VECTORS void addAtGain (const float* from, float* to, int numSamples, float gain) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
            to[i] = to[i] + from[i] * gain;
    }

    /** The wet sample at the style's output gain, as applying the gain to the buffer gives it. */
    float atGain (float wet, float gain) noexcept { return exactlyEqual (gain, 0.0f) ? 0.0f : wet * gain; }

    /** One stretch of the blend at a mix that does not move. */
    ORVANT_WIDE_VECTORS void blendAtMix (float* wet, const float* dry, int numSamples, float gain, float mix) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
            wet[i] = atGain (wet[i], gain) * mix + dry[i] * (1.0f - mix);
    }
}

void SignalChain::prepare (const juce::dsp::ProcessSpec& spec, int style)
{
    reverb.prepare (spec);
    shimmer.prepare (spec);
    toneControl.prepare (spec);
    immersion.prepare (spec);
    saturation.prepare (spec);

    const auto blockSize = static_cast<int> (spec.maximumBlockSize);
    dryBuffer.setSize (2, blockSize);
    shimmerBuffer.setSize (2, blockSize);
    preparedBlockSize = blockSize;

    mixSmoother.reset (spec.sampleRate, smoothingSeconds);
    hueSmoother.reset (spec.sampleRate, smoothingSeconds);
    restartGlides();

    // The stages were prepared anew (the engine back at its start-up decay), so the
    // next block must hand every setting on again.
    lastDecayTime = -1.0f;
    lastToneHue = -1.0f;
    lastSaturationHue = -1.0f;
    currentStyle = style;
}

void SignalChain::reset()
{
    reverb.reset();
    shimmer.reset();
    toneControl.reset();
    immersion.reset();
    saturation.reset();
    restartGlides();
}

void SignalChain::restartGlides() noexcept
{
    // The next block starts at its own mix and hue, whatever the last run left: what follows a
    // reset depends only on the settings and the audio from then on, at any block size.
    startAtSettings = true;
}

void SignalChain::applyStyleSettings (int style, float preDelayMs)
{
    if (! Styles::isValid (style))
        return;

    const auto& settings = Styles::row (style);
    reverb.setDamping (settings.damping);
    reverb.setPreDelay (preDelayMs);
    reverb.setStereoWidth (settings.stereoWidth);
}

void SignalChain::process (juce::AudioBuffer<float>& buffer, const Controls& controls)
{
    const int numSamples = buffer.getNumSamples();
    const int style = controls.style;
    mixSmoother.setTargetValue (controls.mix);
    hueSmoother.setTargetValue (controls.hue);

    if (std::exchange (startAtSettings, false))
    {
        mixSmoother.setCurrentAndTargetValue (controls.mix);
        hueSmoother.setCurrentAndTargetValue (controls.hue);
    }

    if (style != currentStyle)
        changeStyle (style);

    handOnSettings (controls);

    if (dryBuffer.getNumSamples() < numSamples)
        dryBuffer.setSize (2, numSamples, false, false, true);

    for (int ch = 0; ch < 2; ++ch)
        copyFinite (buffer.getReadPointer (ch), dryBuffer.getWritePointer (ch), numSamples);

    if (style == Styles::inferno)
        saturation.process (buffer, controls.drive, infernoOutputGainDb);

    reverb.process (buffer);

    const bool toned = style != Styles::inferno, immersed = controls.depth > immersionThreshold;

    if (toned && immersed)
        immersion.processAfter (toneControl, buffer, controls.depth);
    else if (toned)
        toneControl.process (buffer);
    else if (immersed)
        immersion.process (buffer, controls.depth);

    if (style == Styles::cathedral)
        runShimmerLayer (buffer, numSamples);

    applyGainAndBlend (buffer, numSamples, Styles::row (style).outputGain);
}

void SignalChain::changeStyle (int style)
{
    currentStyle = style;
    reverb.reset();
    shimmer.reset();

    const auto& settings = Styles::row (style);
    reverb.setDamping (settings.damping);
    reverb.setStereoWidth (settings.stereoWidth);
}

void SignalChain::handOnSettings (const Controls& controls)
{
    const float decayTime = ParamSpecs::decaySecondsForExpanse (controls.expanse);

    if (std::abs (decayTime - lastDecayTime) > decayChangeThreshold)
    {
        reverb.setDecayTime (decayTime);
        lastDecayTime = decayTime;
    }

    if (! toneShelvesInitialised)
    {
        toneControl.setLowShelfFreq (toneLowShelfHz);
        toneControl.setLowShelfGain (toneShelfGainDb);
        toneControl.setHighShelfFreq (toneHighShelfHz);
        toneControl.setHighShelfGain (toneShelfGainDb);
        toneShelvesInitialised = true;
    }

    const float hue = hueSmoother.getTargetValue();

    if (controls.style != Styles::inferno)
    {
        if (std::abs (hue - lastToneHue) > hueChangeThreshold)
        {
            toneControl.setHue (hue);
            lastToneHue = hue;
        }
    }
    else if (std::abs (hue - lastSaturationHue) > hueChangeThreshold)
    {
        saturation.setHue (hue);
        lastSaturationHue = hue;
    }
}

void SignalChain::runShimmerLayer (juce::AudioBuffer<float>& buffer, int numSamples)
{
    shimmerBuffer.setSize (2, numSamples, false, false, true);

    for (int ch = 0; ch < 2; ++ch)
        shimmerBuffer.copyFrom (ch, 0, buffer, ch, 0, numSamples);

    // The shimmer stage takes at most the prepared block size; a host that sends
    // longer blocks gets the layer computed in prepared-size pieces.
    const int pieceLength = preparedBlockSize > 0 ? preparedBlockSize : numSamples;

    for (int start = 0; start < numSamples; start += pieceLength)
    {
        const int length = juce::jmin (pieceLength, numSamples - start);
        juce::AudioBuffer<float> piece (shimmerBuffer.getArrayOfWritePointers(), 2, start, length);
        shimmer.process (piece, 1.0f);
    }

    for (int ch = 0; ch < 2; ++ch)
        addAtGain (shimmerBuffer.getReadPointer (ch), buffer.getWritePointer (ch), numSamples, shimmerLayerGain);
}

void SignalChain::applyGainAndBlend (juce::AudioBuffer<float>& buffer, int numSamples, float gain)
{
    // Channels past the stereo pair carry the gain alone.
    for (int ch = 2; ch < buffer.getNumChannels(); ++ch)
        buffer.applyGain (ch, 0, numSamples, gain);

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);
    const auto* dryLeft = dryBuffer.getReadPointer (0);
    const auto* dryRight = dryBuffer.getReadPointer (1);

    int i = 0;

    for (; i < numSamples && mixSmoother.isSmoothing(); ++i)
    {
        const float m = mixSmoother.getNextValue();
        left[i] = atGain (left[i], gain) * m + dryLeft[i] * (1.0f - m);
        right[i] = atGain (right[i], gain) * m + dryRight[i] * (1.0f - m);
    }

    // Once the mix stops moving, its next values are all its target.
    const float m = mixSmoother.getTargetValue();
    blendAtMix (left + i, dryLeft + i, numSamples - i, gain, m);
    blendAtMix (right + i, dryRight + i, numSamples - i, gain, m);
}

ORVANT_WIDE_VECTORS bool SignalChain::isAudible (const float* samples, int numSamples) noexcept
{
    float sumOfSquares = 0.0f;
    int i = 0;

#if ORVANT_EIGHT_SAMPLE_VECTORS
    // Only the editor's activity light reads this, so the squares are summed eight side by side
    // (a different rounding from one running sum, and far fewer instructions).
    EightSamples partialSums {};

    for (; i + 8 <= numSamples; i += 8)
    {
        EightSamples x;
        std::memcpy (&x, samples + i, sizeof (x));
        partialSums += x * x;
    }

    for (int k = 0; k < 8; ++k)
        sumOfSquares += partialSums[k];
#endif

    for (; i < numSamples; ++i)
        sumOfSquares += samples[i] * samples[i];

    const float rms = std::sqrt (sumOfSquares / static_cast<float> (numSamples));
    return rms > activityRmsThreshold;
}

} // namespace orvant
