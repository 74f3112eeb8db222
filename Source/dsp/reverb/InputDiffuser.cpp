#include "InputDiffuser.h"
#include "Hadamard.h"

namespace orvant
{

namespace reverb
{
    std::array<size_t, numLines> InputDiffuser::stepLengths (size_t step, double sampleRate)
    {
        std::array<size_t, numLines> lengths;
        for (size_t j = 0; j < numLines; ++j)
            lengths[j] = samplesAtRate (delayTimes[step][j], sampleRate);

        if (step == stepSharedWithFeedback)
        {
            // This step serves the input pass and the feedback pass. Sharing sixteen lines between
            // them (two writes a sample) crossed the streams wherever a delay came out odd, as at
            // 44.1 kHz, feeding the input straight into the loop. Each pass gets its own lines of
            // half the delay (odd delays rounded up): where every delay is even this is exactly
            // the shared form, sample for sample.
            for (auto& length : lengths)
                length = (length + 1) / 2;
        }

        return lengths;
    }

    void InputDiffuser::prepare (const juce::dsp::ProcessSpec& spec)
    {
        for (size_t i = 0; i < numSteps; ++i)
            steps[i].prepare (spec, stepLengths (i, spec.sampleRate),
                              i == order[0] ? DiffusionStep::Input::sameOnEveryLine : DiffusionStep::Input::perLine);
    }

    void InputDiffuser::reset()
    {
        for (auto& step : steps)
            step.reset();
    }

    void InputDiffuser::process (const float* in, ChunkLanes& out, int count) noexcept
    {
        // Each step's reads are mixed as the next step writes them into its lines.
        steps[order[0]].readUniform (in, firstReads, count);
        steps[order[1]].processReads (firstReads, secondReads, count);
        steps[order[2]].processReads (secondReads, out, count);
        Hadamard::mix (out, count);
    }
}

} // namespace orvant
