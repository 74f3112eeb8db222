#include "FDNReverb.h"
#include "dsp/primitives/FilterDesign.h"
#include "dsp/primitives/ExactlyEqual.h"
#include "dsp/primitives/Finite.h"
#include "dsp/vectors/WideVectors.h"

namespace orvant
{

namespace
{
    constexpr int preDelayMaximumSamples = 8820;
    constexpr float inputHighPassHz = 20.0f;
    constexpr float initialDecaySeconds = 10.0f;
}

FDNReverb::FDNReverb() = default;

void FDNReverb::prepare (const juce::dsp::ProcessSpec& spec)
{
    if (spec.sampleRate <= 0.0 || spec.maximumBlockSize == 0 || spec.numChannels == 0)
        return;

    sampleRate = spec.sampleRate;
    averageLineSeconds = reverb::LoopLines::averageNominalSeconds (sampleRate);

    inputHighPass.setCoefficients (juce::dsp::IIR::Coefficients<float> (FilterDesign::highPass (sampleRate, inputHighPassHz)));
    preDelay.setMaximumDelay (preDelayMaximumSamples);
    preDelay.setDelay (0.0f);
    earlyReflections.prepare (sampleRate);
    inputDiffuser.prepare (spec);

    loopLines.prepare (spec);
    lineFilters.prepare (sampleRate);
    feedbackDiffusion.prepare (spec, reverb::InputDiffuser::stepLengths (reverb::InputDiffuser::stepSharedWithFeedback, sampleRate));

    lateOutput.prepare (sampleRate);

    reset();
    stereoWidth.setCurrentAndTargetValue (1.0f);
    preDelaySamples.setCurrentAndTargetValue (0.0f);
    setDecayTime (initialDecaySeconds);
}

void FDNReverb::reset()
{
    inputHighPass.reset();
    preDelay.clear();
    earlyReflections.reset();
    inputDiffuser.reset();
    loopLines.reset();
    lineFilters.reset();
    feedbackDiffusion.reset();
    lateOutput.reset();
    dormant = true;
}

//==============================================================================
void FDNReverb::setDecayTime (float seconds)
{
    feedbackMatrix.setDecayTime (seconds, averageLineSeconds);
}

void FDNReverb::setDamping (float amount)
{
    lineFilters.setDamping (amount);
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

    preDelay.setDelay (preDelaySamples.getNextValue());
    const float width = stereoWidth.getCurrentValue();

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);
    const int total = buffer.getNumSamples();
    const int silentLead = dormant ? leadingSilence (left, right, total) : 0;

    // Until the first sound after a reset the network holds nothing and takes nothing: it plays
    // silence and nothing in it moves (the lines' walks wait too), so what it plays depends on the
    // sound since the reset, not on how long a host ran it in silence before.
    std::fill_n (left, silentLead, 0.0f);
    std::fill_n (right, silentLead, 0.0f);

    if (silentLead == total)
        return;

    dormant = false;

    for (int start = silentLead; start < total;)
    {
        const int count = chunkLength (total - start);
        processChunk (left + start, right + start, count, width);
        start += count;
    }
}

int FDNReverb::leadingSilence (const float* left, const float* right, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        if (! exactlyEqual (finiteOrZero (left[i]), 0.0f) || ! exactlyEqual (finiteOrZero (right[i]), 0.0f))
            return i;

    return count;
}

int FDNReverb::chunkLength (int available) const noexcept
{
    return juce::jmin (available, loopLines.longestChunk(), reverb::maximumChunkSamples);
}

// Each block runs over the whole chunk before the next; every sample's arithmetic, and the
// order of it, is what running the chain one sample at a time would do.
// Three filters are chains, each sample waiting on the one before: the input's high-pass, the
// reflections' low-pass and the late sound's high-pass, which takes two steps a sample. The late
// sound comes from what the lines held before the chunk, so its high-pass runs in two halves, the
// first in one loop with the input's filter and the second with the reflections', each chain in
// the other's waits.
void FDNReverb::processChunk (float* left, float* right, int count, float width)
{
    const auto n = static_cast<size_t> (count), half = n / 2;

    readLoop (count);
    lateOutput.takeLines (lineOutputs, count, width);

    takeInput (left, right, count, half);
    preDelay.process (inputMid.data(), preDelayed.data(), count);
    earlyReflections.process (preDelayed.data(), earlyLeft.data(), earlyRight.data(), count);
    inputDiffuser.process (inputMid.data(), diffused, count);
    feedLoop (count);

    auto earlyLowPass = earlyReflections.holdLowPass();
    lateOutput.highPassBeside (half, n, earlyLowPass, earlyLeft.data(), earlyRight.data(), n);
    earlyReflections.releaseLowPass (earlyLowPass);

    lateOutput.join (earlyLeft.data(), earlyRight.data(), left, right, count);
}

ORVANT_WIDE_VECTORS void FDNReverb::takeInput (const float* left, const float* right, int count, size_t lateSamples) noexcept
{
    const auto n = static_cast<size_t> (count);

    // One bad sample from upstream must not poison the input filters for the rest of the session,
    // nor a huge one fill the lines with values whose sums overflow for minutes.
    takeUsableInputs (left, inputLeft.data(), n);
    takeUsableInputs (right, inputRight.data(), n);

    auto highPass = inputHighPass.hold();
    lateOutput.highPassBeside (0, lateSamples, highPass, inputLeft.data(), inputRight.data(), n);
    inputHighPass.release (highPass);

    for (size_t i = 0; i < n; ++i)
        inputMid[i] = (inputLeft[i] + inputRight[i]) * 0.5f;
}

void FDNReverb::readLoop (int count) noexcept
{
    loopLines.read (lineOutputs, count);
    lineFilters.process (lineOutputs, count);
}

void FDNReverb::feedLoop (int count) noexcept
{
    // The matrix's whole blocks go straight into the diffusion step's lines where they lie short
    // of the rings' end: the samples past count land where the next chunk writes before anything
    // reads them.
    reverb::LinePointers matrixOut;
    const bool straight = feedbackDiffusion.straightWrite (reverb::wholeBlocksEnd (count), matrixOut);

    if (! straight)
        for (size_t l = 0; l < reverb::numLines; ++l)
            matrixOut[l] = feedback[l].data();

    feedbackMatrix.process (lineOutputs, diffused, count, matrixOut);

    if (straight)
        feedbackDiffusion.readWrittenAhead (loopWrites, count);
    else
        feedbackDiffusion.processUnmixed (feedback, loopWrites, count);

    loopLines.writeMixed (loopWrites, count);
}

} // namespace orvant
