/*
 * Sends one impulse through a diffusion step with lines of 1 to 16 samples and checks when and how
 * strongly it returns.
 */
#include "dsp/reverb/DiffusionStep.h"

#include <gtest/gtest.h>

using namespace orvant;

namespace
{
    juce::dsp::ProcessSpec specAt (double rate) { return { rate, 512, 2 }; }

    TEST (DiffusionStep, ReturnsEachLinesInputItsLengthInWritesLater)
    {
        reverb::DiffusionStep step;
        std::array<size_t, 16> lengths;
        for (size_t j = 0; j < 16; ++j)
            lengths[j] = j + 1;
        step.prepare (specAt (48000.0), lengths);

        reverb::Vector x {};
        x[0] = 1.0f;
        step.process (x);
        for (auto value : x)
            EXPECT_EQ (value, 0.0f);

        // Only the one-sample line returns now; its 1 reaches all sixteen outputs as 0.25, which
        // keeps the energy: 16 * 0.0625 = 1.
        x.fill (0.0f);
        step.process (x);
        for (auto value : x)
            EXPECT_EQ (value, 0.25f);
    }
}
