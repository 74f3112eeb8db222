#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include "dsp/primitives/Biquad.h"
#include "dsp/primitives/LagrangeDelay.h"
#include "DiffusionStep.h"
#include "EarlyReflections.h"
#include "FeedbackMatrix.h"
#include "InputDiffuser.h"
#include "Lanes.h"
#include "LateOutput.h"
#include "LineFilterBank.h"
#include "LoopLines.h"

namespace orvant
{

/** The reverb engine: a 16-line feedback delay network behind Hadamard diffusion, with
    twelve early reflections. Replaces channels 0 and 1 with the wet signal.
    process() never allocates, locks or makes a system call.

    A chunk of input is high-passed and taken to mono, pre-delayed into the early reflections,
    and diffused into the sixteen lines of the feedback loop. Each line's output goes through
    the line filters, to the late output and back through the feedback matrix and a diffusion
    step into the lines. The late output widens the lines' sum, high-passes it and adds the
    reflections. Each building block lives in reverb/, in a file of its own. */
class FDNReverb
{
public:
    FDNReverb();

    /** Sizes every block for the sample rate; an unusable ProcessSpec changes nothing. */
    void prepare (const juce::dsp::ProcessSpec& spec);
    /** Clears signal memory and starts the lines' walks again; the settings stay. */
    void reset();
    /** Replaces channels 0 and 1 with the wet signal; other channels and mono buffers are untouched. */
    void process (juce::AudioBuffer<float>& buffer);

    void setDecayTime (float seconds);
    void setDamping (float amount);
    void setPreDelay (float milliseconds);
    void setStereoWidth (float width);

private:
    /** How many of the available samples the next chunk takes. */
    int chunkLength (int available) const noexcept;
    void processChunk (float* left, float* right, int count, float width);
    /** How many samples lead the first that is not silence (non-finite ones count as silence). */
    static int leadingSilence (const float* left, const float* right, int count) noexcept;
    /** The chunk's input, guarded and high-passed, and its mid; the late sound's high-pass runs
        on its first lateSamples beside the input's. */
    void takeInput (const float* left, const float* right, int count, size_t lateSamples) noexcept;
    /** The lines' reads of the chunk, filtered: what the lines held before it. */
    void readLoop (int count) noexcept;
    /** The filtered reads through the matrix, with the diffused input, back into the lines. */
    void feedLoop (int count) noexcept;

    double sampleRate = 44100.0;
    bool dormant = true;                                                           // nothing has sounded since the last reset
    float averageLineSeconds = reverb::LoopLines::averageNominalSeconds (44100.0); // what the decay is set for

    StereoBiquad inputHighPass;
    LagrangeDelay preDelay;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> preDelaySamples { 0.0f };
    reverb::EarlyReflections earlyReflections;
    reverb::InputDiffuser inputDiffuser;

    // The feedback loop.
    reverb::LoopLines loopLines;
    reverb::LineFilterBank lineFilters;
    reverb::FeedbackMatrix feedbackMatrix;
    reverb::DiffusionStep feedbackDiffusion;

    reverb::LateOutput lateOutput;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> stereoWidth { 1.0f };

    // A chunk's signals, stage by stage.
    reverb::ChunkSignal inputLeft {}, inputRight {}, inputMid {}, preDelayed {}, earlyLeft {}, earlyRight {};
    reverb::ChunkLanes diffused {};    // the input, spread over the lines
    reverb::ChunkLanes lineOutputs {}; // the lines' reads, then filtered
    reverb::ChunkLanes feedback {};    // the matrix's output, where it cannot go straight into the diffusion step
    reverb::ChunkLanes loopWrites {};  // the diffusion step's reads: what the lines take, once mixed
};

} // namespace orvant
