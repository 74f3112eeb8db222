/*
 * Runs whole signals through the reverb engine and checks the output against exact values, bounds
 * or a measured decay. A test makes an Engine, which is prepared as it is built, changes settings
 * if it needs to, and passes a buffer through render() or process(). The engine keeps its sound
 * from one call to the next, so tests that compare two inputs or settings give each its own
 * Engine.
 */
#include "SignalAnalysis.h"
#include "dsp/primitives/ExactlyEqual.h"
#include "dsp/reverb/FDNReverb.h"
#include "support/AllocationCounter.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace orvant;

namespace
{
    juce::dsp::ProcessSpec specAt (double rate, juce::uint32 block = 512) { return { rate, block, 2 }; }

    /** An engine prepared at rate, with the style settings the processor gives "Canyon". */
    struct Engine
    {
        explicit Engine (double rate = 48000.0, juce::uint32 block = 512)
        {
            reverb.prepare (specAt (rate, block));
        }

        // Takes the signal by value, so the caller's buffer stays as it was and can be compared
        // with the result. The engine's state carries on from one render to the next.
        juce::AudioBuffer<float> render (juce::AudioBuffer<float> signal, int blockSize = 512)
        {
            TestSignals::processInBlocks (signal, blockSize, [this] (auto& block) { reverb.process (block); });
            return signal;
        }

        FDNReverb reverb;
    };

    TEST (FDNPrepare, AnUnusableSpecChangesNothing)
    {
        Engine untouched (48000.0), asked (48000.0);

        // Each spec has one unusable value: no channels, no block or no rate. The first two ask
        // for 44.1 kHz, so taking either over would change the line lengths and show as a
        // difference.
        for (const auto& spec : { juce::dsp::ProcessSpec { 44100.0, 512, 0 }, juce::dsp::ProcessSpec { 44100.0, 0, 2 },
                                  juce::dsp::ProcessSpec { 0.0, 512, 2 } })
            asked.reverb.prepare (spec);

        const auto signal = TestSignals::noise (2, 24000);
        const auto expected = untouched.render (signal);
        const auto output = asked.render (signal);

        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (TestSignals::maxAbsDifference (expected, output, ch), 0.0f);
    }

    TEST (FDNProcess, SilenceAfterResetIsExactSilence)
    {
        Engine engine;
        // Noise first fills the lines, so the exact zero below can come only from reset() clearing
        // every part that sounds.
        engine.render (TestSignals::noise (2, 4800));
        engine.reverb.reset();

        const auto output = engine.render (TestSignals::constant (2, 9600, 0.0f));
        EXPECT_EQ (SignalAnalysis::peak (output), 0.0f);
    }

    TEST (FDNProcess, FullScaleInputStaysWithinOneFloatStepOfUnity)
    {
        Engine engine;
        engine.reverb.setDecayTime (30.0f);
        auto input = TestSignals::noise (2, 48000, 1.0f);
        // Keeps only the sign of the noise: each sample becomes -1 or 1, the loudest input within
        // full scale, and with the thirty second decay little of it dies away while the render
        // runs.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < input.getNumSamples(); ++i)
                input.setSample (ch, i, input.getSample (ch, i) < 0.0f ? -1.0f : 1.0f);

        const auto output = engine.render (input);
        EXPECT_LE (SignalAnalysis::peak (output), 1.0f + std::numeric_limits<float>::epsilon());
    }

    TEST (FDNProcess, NonFiniteInputIsTreatedAsSilence)
    {
        const auto clean = TestSignals::impulse (2, 24000, 0.5f);
        auto dirty = clean;
        dirty.setSample (0, 100, std::numeric_limits<float>::quiet_NaN());
        dirty.setSample (1, 200, std::numeric_limits<float>::infinity());
        dirty.setSample (0, 300, -std::numeric_limits<float>::infinity());

        Engine a, b;
        const auto fromClean = a.render (clean);
        const auto fromDirty = b.render (dirty);

        ASSERT_TRUE (TestSignals::allFinite (fromDirty));
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (TestSignals::maxAbsDifference (fromClean, fromDirty, ch), 0.0f);
    }

    TEST (FDNProcess, TouchesOnlyChannelsZeroAndOne)
    {
        Engine engine;
        const auto mono = TestSignals::noise (1, 512);
        auto monoOut = mono;
        engine.reverb.process (monoOut);
        EXPECT_EQ (TestSignals::maxAbsDifference (mono, monoOut, 0), 0.0f);

        const auto quad = TestSignals::noise (4, 4096);
        const auto quadOut = engine.render (quad);
        EXPECT_EQ (TestSignals::maxAbsDifference (quad, quadOut, 2), 0.0f);
        EXPECT_EQ (TestSignals::maxAbsDifference (quad, quadOut, 3), 0.0f);
        EXPECT_GT (TestSignals::maxAbsDifference (quad, quadOut, 0), 0.0f);
    }

    juce::AudioBuffer<float> impulseAtPreDelay (float preDelayMs, int length)
    {
        Engine engine;
        engine.reverb.setPreDelay (preDelayMs);
        return engine.render (TestSignals::impulse (2, length));
    }

    TEST (FDNProcess, PreDelayDelaysTheFirstReflection)
    {
        // The first reflection sits 24 samples after the pre-delay (10 ms: 480 samples) on the right
        // side, before the late sound.
        const auto output = impulseAtPreDelay (10.0f, 2048);
        const auto* right = output.getReadPointer (1);
        int first = 0;
        // The length test must stand before the read: if the right side is silent the search stops
        // at 2048, and the expectation below fails instead of reading past the buffer.
        while (first < output.getNumSamples() && orvant::exactlyEqual (right[first], 0.0f))
            ++first;
        EXPECT_EQ (first, 480 + 24);
    }

    TEST (FDNProcess, PreDelayIsHeldToItsLine)
    {
        // 183.75 ms is the line's 8820 samples at 48 kHz.
        const auto held = impulseAtPreDelay (183.75f, 12000);
        // 250 ms would be 12000 samples, more than the line holds, so it must sound like 183.75
        // ms. The 180 ms render, 180 samples shorter at 8640, proves that the comparison can hear
        // a different pre-delay and that the outputs are not both empty.
        const auto asked = impulseAtPreDelay (250.0f, 12000);
        const auto shorter = impulseAtPreDelay (180.0f, 12000);

        EXPECT_EQ (TestSignals::maxAbsDifference (held, asked, 1), 0.0f);
        EXPECT_GT (TestSignals::maxAbsDifference (held, shorter, 1), 0.0f);
    }

    /** Energy of (L - R) / 2 over the late sound before the pre-delayed reflections arrive. */
    double lateSideEnergy (float width)
    {
        Engine engine;
        engine.reverb.setPreDelay (183.0f);   // 8784 samples: the reflections start after the window
        engine.reverb.setStereoWidth (width);
        const auto output = engine.render (TestSignals::impulse (2, 8700));

        double energy = 0.0;
        // The window skips the first 2500 samples and ends 84 samples before the reflections, so
        // only the late sound is summed. Half the difference of the channels is the side signal;
        // what both share cancels.
        for (int i = 2500; i < 8700; ++i)
        {
            const double side = 0.5 * (output.getSample (0, i) - output.getSample (1, i));
            energy += side * side;
        }
        return energy;
    }

    TEST (StereoWidth, ScalesTheLateSideSignal)
    {
        const double atOne = lateSideEnergy (1.0f);
        ASSERT_GT (atOne, 0.0);

        // The shared output high-pass carries a little of each side into the other, so
        // width 0 leaves a trace of side signal rather than none.
        EXPECT_LT (lateSideEnergy (0.0f) / atOne, 0.05);
        // Energy goes with the square of amplitude, so width 1.3 should give about 1.69 times the
        // energy at width 1.
        EXPECT_NEAR (lateSideEnergy (1.3f) / atOne, 1.3 * 1.3, 0.15);
    }

    struct DecayCase
    {
        const char* name;
        float seconds;
    };

    void PrintTo (const DecayCase& c, std::ostream* os) { *os << c.name; }

    class MeasuredDecay : public ::testing::TestWithParam<DecayCase> {};

    TEST_P (MeasuredDecay, FollowsTheSetDecayTime)
    {
        // The gain is designed for the average line length; the spread of lengths and the
        // damping shelf make the measured RT60 (from the energy decay's -5..-35 dB fall)
        // land within 10 % of the setting.
        constexpr double rate = 24000.0;
        Engine engine (rate);
        engine.reverb.setDamping (0.095f);
        engine.reverb.setDecayTime (GetParam().seconds);

        // The render lasts 1.2 decay times, for thirty seconds 864000 samples a channel. The fall
        // to -35 dB takes about 35/60 of the decay time, so the range that is measured ends well
        // before the render does.
        const auto output = engine.render (TestSignals::impulse (2, static_cast<int> (rate * GetParam().seconds * 1.2)));
        const auto rt60 = SignalAnalysis::rt60FromT30 (output, rate);

        ASSERT_TRUE (rt60.has_value());
        EXPECT_NEAR (*rt60, GetParam().seconds, 0.1 * GetParam().seconds);
    }

    INSTANTIATE_TEST_SUITE_P (Settings, MeasuredDecay, ::testing::Values (
        DecayCase { "fiveSeconds", 5.0f },
        DecayCase { "twelveSeconds", 12.0f },
        DecayCase { "thirtySeconds", 30.0f }),
        [] (const auto& testInfo) { return std::string (testInfo.param.name); });

    TEST (AudioThread, ProcessAndStyleSettingsNeverAllocate)
    {
        if (! AllocationCounter::isAvailable())
            GTEST_SKIP() << "allocation counting is off in sanitizer builds";

        Engine engine;
        auto block = TestSignals::noise (2, 512);

        AllocationCounter allocations;
        for (int i = 0; i < 50; ++i)
        {
            // The remainders by 2 and 3 bring all four pairs of damping and width within the first
            // four passes, and the decay time climbs from 5 to 54 seconds, so the setters keep
            // meeting values that differ from the last.
            engine.reverb.setDamping (i % 2 == 0 ? 0.08f : 0.095f);
            engine.reverb.setStereoWidth (i % 3 == 0 ? 1.3f : 0.9f);
            engine.reverb.setDecayTime (5.0f + static_cast<float> (i));
            engine.reverb.reset();
            engine.reverb.process (block);
        }

        EXPECT_EQ (allocations.count(), 0u);
    }
}
