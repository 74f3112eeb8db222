/*
 * Checks a tone stage by its getters and its output: the shelf gains and high corner each hue asks
 * for, exact output at the neutral hue, the pace of a glide, a fresh start after a reset, and
 * which channels change. The cases share one pattern: prepare, set a hue, then process noise in
 * blocks. That order matters, because the first block after preparing or resetting takes the hue's
 * gains at once, while a hue set after that block is approached gradually.
 */
#include "dsp/tone/ToneControl.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace orvant;

namespace
{
    // Blocks of at most 512 samples on two channels, so longer signals have to be fed through in
    // pieces.
    juce::dsp::ProcessSpec specAt (double rate) { return { rate, 512, 2 }; }

    /** A tone stage prepared at 48 kHz and given a hue. */
    struct PreparedTone : ToneControl
    {
        explicit PreparedTone (float hue)
        {
            prepare (specAt (48000.0));
            setHue (hue);
        }
    };

    struct HueCase
    {
        const char* name;
        float hue, lowDb, highDb, highHz;
    };

    // GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
    // HueCase; without it a failing case prints as raw bytes.
    void PrintTo (const HueCase& c, std::ostream* os) { *os << c.name; }

    class ToneTargets : public ::testing::TestWithParam<HueCase> {};

    TEST_P (ToneTargets, SetsShelfTargetsAndTheHighCorner)
    {
        const auto& c = GetParam();
        PreparedTone tone (c.hue);

        EXPECT_FLOAT_EQ (tone.getLowShelfTargetDb(), c.lowDb);
        EXPECT_FLOAT_EQ (tone.getHighShelfTargetDb(), c.highDb);
        EXPECT_EQ (tone.getHighShelfFreq(), c.highHz);
    }

    // The low gain follows one line, 12 - 24 * hue, so 0.25 gives 6 dB. The high gain bends at
    // 0.5: 60 dB per unit of hue below it (0.25 gives -15) and 20 above (0.75 gives 5). The corner
    // switches too, and 0.5 itself belongs to the upper side.
    INSTANTIATE_TEST_SUITE_P (Hues, ToneTargets, ::testing::Values (
        HueCase { "dark", 0.0f, 12.0f, -30.0f, 1700.0f },
        HueCase { "darkish", 0.25f, 6.0f, -15.0f, 1700.0f },
        HueCase { "neutral", 0.5f, 0.0f, 0.0f, 4500.0f },
        HueCase { "brightish", 0.75f, -6.0f, 5.0f, 4500.0f },
        HueCase { "bright", 1.0f, -12.0f, 10.0f, 4500.0f },
        HueCase { "belowRangeActsAsDark", -1.0f, 12.0f, -30.0f, 1700.0f },
        HueCase { "aboveRangeActsAsBright", 2.0f, -12.0f, 10.0f, 4500.0f }),
        [] (const auto& testInfo) { return std::string (testInfo.param.name); });

    TEST (ToneControl, NeutralHueBuildsNoShelvesAndOnlyThePeakActs)
    {
        PreparedTone tone (0.5f);

        const auto input = TestSignals::noise (2, 4096);
        auto output = input;
        TestSignals::processInBlocks (output, 512, [&] (auto& block) { tone.process (block); });
        EXPECT_FALSE (tone.haveShelvesBeenBuilt());

        // The reference runs sample by sample without blocks, so exact equality also shows that
        // the stage carries its filter state across its eight blocks.
        juce::dsp::IIR::Filter<float> peak (juce::dsp::IIR::Coefficients<float>::makePeakFilter (
            48000.0, 9500.0f, 1.0f, juce::Decibels::decibelsToGain (-1.5f, -100.0f)));
        peak.prepare ({ 48000.0, 4096, 1 });

        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (output.getSample (0, i), peak.processSample (input.getSample (0, i))) << i;
    }

    // A stage starts at the gains its hue asks for (below); a hue that moves later glides there.
    TEST (ToneControl, AFullGlideTakes4800UpdatesOf32Samples)
    {
        PreparedTone tone (0.5f);
        auto first = TestSignals::noise (2, 512, 0.1f);
        // Uses up the immediate start at neutral, so that the hue set next has to glide.
        tone.process (first);
        tone.setHue (1.0f);

        auto audio = TestSignals::noise (2, 220000, 0.1f);
        TestSignals::processInBlocks (audio, 512, [&] (auto& block) { tone.process (block); });
        // 220000 samples are 6875 updates of 32, short of the 7200 a full ramp needs.
        EXPECT_LT (tone.getHighShelfAppliedDb(), 9.8f);

        // 7200 updates of the 0.15 s ramp at 48 kHz, one per 32 samples: 230 400 samples.
        auto rest = TestSignals::noise (2, 230400 - 220000 + 512, 0.1f);
        TestSignals::processInBlocks (rest, 512, [&] (auto& block) { tone.process (block); });
        EXPECT_NEAR (tone.getHighShelfAppliedDb(), 10.0f, 0.01f);
        EXPECT_NEAR (tone.getLowShelfAppliedDb(), -12.0f, 0.01f);
    }

    // After a reset (or preparing again) the first block starts at the hue's gains at once, with
    // the shelves designed for the rate: no glide from whatever the stage played before, so that
    // what follows depends only on the settings and the audio from then on.
    TEST (ToneControl, StartsEachRunAtItsHuesGainsForTheRate)
    {
        const auto shelfAt = [] (double rate, float dB)
        {
            return juce::dsp::IIR::Coefficients<float>::makeHighShelf (rate, 4500.0f, 0.707f,
                                                                       juce::Decibels::decibelsToGain (dB, -100.0f));
        };

        ToneControl tone;

        for (const double rate : { 44100.0, 96000.0 })
        {
            SCOPED_TRACE (rate);
            tone.prepare (specAt (rate));
            tone.setHue (0.0f);   // whatever ran before: dark
            auto before = TestSignals::noise (2, 48000, 0.1f);
            TestSignals::processInBlocks (before, 512, [&] (auto& block) { tone.process (block); });

            tone.reset();
            tone.setHue (1.0f);
            // One update's worth of samples: a glide from dark's -30 dB would barely have left it,
            // so reaching 10 dB here proves a jump.
            auto block = TestSignals::noise (2, 32, 0.1f);
            tone.process (block);

            EXPECT_FLOAT_EQ (tone.getHighShelfAppliedDb(), 10.0f);
            EXPECT_FLOAT_EQ (tone.getLowShelfAppliedDb(), -12.0f);
            const auto expected = shelfAt (rate, 10.0f);

            // JUCE stores a second-order filter as five values, with a0 divided out.
            for (int i = 0; i < 5; ++i)
                EXPECT_FLOAT_EQ (tone.getHighShelfCoefficients().coefficients[i], expected->coefficients[i]) << i;
        }
    }

    TEST (ToneControl, TouchesOnlyChannelsZeroAndOne)
    {
        PreparedTone tone (0.0f);

        const auto mono = TestSignals::noise (1, 512);
        auto monoOut = mono;
        tone.process (monoOut);
        // A mono buffer passes through unchanged, its channel zero included.
        EXPECT_EQ (TestSignals::maxAbsDifference (mono, monoOut, 0), 0.0f);

        const auto quad = TestSignals::noise (4, 512);
        auto quadOut = quad;
        tone.process (quadOut);
        EXPECT_EQ (TestSignals::maxAbsDifference (quad, quadOut, 2), 0.0f);
        EXPECT_EQ (TestSignals::maxAbsDifference (quad, quadOut, 3), 0.0f);
        // Without this, a stage that did nothing at all would pass.
        EXPECT_GT (TestSignals::maxAbsDifference (quad, quadOut, 0), 0.0f);
    }
}
