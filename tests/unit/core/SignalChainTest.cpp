/*
 * Runs the processor on generated signals and compares its output, mostly sample for sample, with
 * a known answer: the dry input, a scaled input, a second processor or a separately built chain.
 * Most tests go through PreparedProcessor, which fixes layout, Mix and style before preparing, and
 * then process a copy of the input in place so that the original remains for comparison. A test
 * that changes a parameter after preparing is about the change itself, or clears the processor
 * before it plays on. The expected differences are mostly exactly zero, so block sizes, parameter
 * values and the order of calls have to match on both sides.
 */
#include "core/PluginProcessor.h"
#include "dsp/saturation/SaturationProcessor.h"
#include "support/ProcessorParameters.h"
#include "support/TestSignals.h"
#include "SignalAnalysis.h"
#include "reference/SignalChain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace orvant;

namespace
{
    using ProcessorParameters::raw;
    using ProcessorParameters::set;

    constexpr double sampleRate = 44100.0;
    constexpr int blockSize = 512;
    constexpr int mixRampSamples = 2205;   // 0.05 s at 44.1 kHz

    /** A processor on the given layout, prepared, with the given Mix and style. */
    struct PreparedProcessor
    {
        // The order matters: layout first, then the parameters, then prepareToPlay. Mix set before
        // preparing is the starting value; set afterwards it would glide over 2205 samples, and
        // the tests that compare from sample 0 would fail.
        PreparedProcessor (int inputs, int outputs, float mix, int style = 0)
        {
            processor.setPlayConfigDetails (inputs, outputs, sampleRate, blockSize);
            set (processor, "mix", mix);
            set (processor, "style", static_cast<float> (style));
            processor.prepareToPlay (sampleRate, blockSize);
        }

        // Works in place, so a test that needs its input later copies it first. The processor
        // keeps its state between calls, which lets a test warm it up with one signal and measure
        // the next.
        void process (juce::AudioBuffer<float>& signal)
        {
            TestSignals::processInBlocks (signal, blockSize, [this] (auto& block) { processor.processBlock (block, midi); });
        }

        ORVANTAudioProcessor processor;
        juce::MidiBuffer midi;
    };

    // A prepared (or reset) instance starts at its Mix value; a Mix that moves later glides there in
    // 2205 steps, the last of which reaches it.
    TEST (DryWetBlend, MixZeroGivesTheDryInputFromTheFirstSampleAndMovesGlide)
    {
        PreparedProcessor chain (2, 2, 0.0f);
        const auto input = TestSignals::noise (2, 8192);
        auto output = input;
        chain.process (output);

        // At Mix 0 the tolerance is zero, not merely small: even a rounding error in the blend, or
        // a delay of one sample, fails here.
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (TestSignals::maxAbsDifference (output, input, ch), 0.0f) << "channel " << ch;

        // This comes after preparing, so Mix has to travel from 0 to 1 during the next buffer. A
        // copy of that buffer is kept as the dry signal.
        set (chain.processor, "mix", 1.0f);
        auto moving = TestSignals::noise (2, 4096, 0.5f, 9);
        const auto dry = moving;
        chain.process (moving);

        for (int ch = 0; ch < 2; ++ch)
        {
            EXPECT_NE (moving.getSample (ch, 10), dry.getSample (ch, 10)) << "the wet comes in at once, gliding";
            // Index 2203 takes the 2204th of the 2205 steps, so it is still one short of the
            // target. Index 2204 is the first at full Mix.
            EXPECT_NE (moving.getSample (ch, mixRampSamples - 2), dry.getSample (ch, mixRampSamples - 2));
        }
    }

    TEST (ChannelHandling, MonoInputFeedsBothSidesOfAStereoOutput)
    {
        PreparedProcessor chain (1, 2, 0.0f);
        // The buffer has two channels although the layout has one input, because JUCE sizes it for
        // the larger of the two counts. Channel 1 therefore arrives holding noise that the
        // processor must replace with channel 0.
        auto output = TestSignals::noise (2, 4096);
        const auto input = output;
        chain.process (output);

        // Checks from index 2204, where a Mix ramp started at the first sample would have
        // finished, so the result does not depend on how the blend starts.
        for (int i = mixRampSamples - 1; i < output.getNumSamples(); ++i)
        {
            ASSERT_EQ (output.getSample (0, i), input.getSample (0, i));
            ASSERT_EQ (output.getSample (1, i), input.getSample (0, i));
        }
    }

    // One layout and style for a mono output. The style is the raw parameter index, and the name
    // becomes part of the test's name, so it must be unique and use only characters that
    // GoogleTest accepts.
    struct MonoOutputCase
    {
        const char* name;
        int inputs;
        int style;
    };

    void PrintTo (const MonoOutputCase& c, std::ostream* os) { *os << c.name; }

    class MonoOutput : public ::testing::TestWithParam<MonoOutputCase> {};

    // A mono output carries the mid of what a stereo layout would give for the same input
    // (a mono input feeds both sides), so a mono track gets the same reverb, never its dry input.
    TEST_P (MonoOutput, CarriesTheMidOfTheStereoResult)
    {
        const auto& c = GetParam();
        PreparedProcessor mono (c.inputs, 1, 1.0f, c.style);
        PreparedProcessor stereo (2, 2, 1.0f, c.style);

        auto input = TestSignals::noise (2, 6000);
        // With a mono input the stereo processor gets channel 0 on both sides, the same signal
        // that the mono layout is expected to feed its reverb.
        if (c.inputs == 1)
            input.copyFrom (1, 0, input, 0, 0, input.getNumSamples());

        auto stereoOutput = input;
        stereo.process (stereoOutput);

        // Holds as many channels as the layout has inputs: one for mono in, two for stereo in. In
        // both cases the single output is read from channel 0.
        juce::AudioBuffer<float> monoOutput (c.inputs, input.getNumSamples());
        for (int ch = 0; ch < c.inputs; ++ch)
            monoOutput.copyFrom (ch, 0, input, ch, 0, input.getNumSamples());
        mono.process (monoOutput);

        for (int i = 0; i < input.getNumSamples(); ++i)
        {
            // For example, 0.6 on the left and 0.2 on the right give a mid of 0.4. The comparison
            // is exact, so the processor has to reach the same float from the same sum and factor.
            const float mid = (stereoOutput.getSample (0, i) + stereoOutput.getSample (1, i)) * 0.5f;
            ASSERT_EQ (monoOutput.getSample (0, i), mid) << "sample " << i;
        }

        // Compares with the input as well, so that two processors which both passed their input
        // through could not satisfy the test.
        EXPECT_GT (TestSignals::maxAbsDifference (monoOutput, input, 0), 0.1f) << "the reverb must be heard";
        EXPECT_TRUE (mono.processor.audioActive.load());
    }

    INSTANTIATE_TEST_SUITE_P (Layouts, MonoOutput, ::testing::Values (
        MonoOutputCase { "monoInCanyon", 1, 0 },
        MonoOutputCase { "monoInCathedral", 1, 1 },
        MonoOutputCase { "monoInInferno", 1, 2 },
        MonoOutputCase { "stereoInCathedral", 2, 1 }),
        [] (const auto& testInfo) { return std::string (testInfo.param.name); });

    TEST (ChannelHandling, OutputsWithoutAnInputAreCleared)
    {
        PreparedProcessor chain (2, 4, 1.0f);
        // All four channels start with noise, so silence in channels 2 and 3 can only come from
        // the processor clearing them; a buffer that began silent would prove nothing.
        auto output = TestSignals::noise (4, 1024);
        chain.process (output);

        for (int ch = 2; ch < 4; ++ch)
            EXPECT_EQ (output.getMagnitude (ch, 0, output.getNumSamples()), 0.0f) << ch;
    }

    struct GainCase
    {
        const char* name;
        int style;
        float outputGain;
    };

    void PrintTo (const GainCase& c, std::ostream* os) { *os << c.name; }

    class ExtraChannels : public ::testing::TestWithParam<GainCase> {};

    // Channels 2 and 3 have inputs here, so they are kept rather than cleared. Even at full Mix
    // they hold no reverb: an input of 0.5 must leave as 0.7 in canyon (gain 1.4) and as 0.8 in
    // cathedral (gain 1.6), from the first sample on.
    TEST_P (ExtraChannels, OnlyCarryTheStylesOutputGain)
    {
        const auto& c = GetParam();
        PreparedProcessor chain (4, 4, 1.0f, c.style);
        auto output = TestSignals::noise (4, 2048);
        const auto input = output;
        chain.process (output);

        for (int ch = 2; ch < 4; ++ch)
            for (int i = 0; i < output.getNumSamples(); ++i)
                ASSERT_EQ (output.getSample (ch, i), input.getSample (ch, i) * c.outputGain) << ch << ":" << i;
    }

    // Inferno has no row because its extra channels are saturated before the gain, so no single
    // factor describes them; the test below covers it.
    INSTANTIATE_TEST_SUITE_P (Styles, ExtraChannels, ::testing::Values (
        GainCase { "canyon", 0, 1.4f },
        GainCase { "cathedral", 1, 1.6f }),
        [] (const auto& testInfo) { return std::string (testInfo.param.name); });

    // In Inferno every channel runs through the saturation stage (one envelope through them all,
    // so channels 0 and 1 go first here too) at its -16 dB, then takes the style's 0.794.
    TEST (ExtraChannels, InfernoGivesThemTheSaturationStagesOutputAtTheStylesGain)
    {
        PreparedProcessor chain (4, 4, 1.0f, 2);
        auto output = TestSignals::noise (4, 2048);
        auto saturated = output;
        chain.process (output);

        // A separate stage acts as the reference. It takes hue and drive from the processor's own
        // parameters, so both sides use the same stored values, and it sees all four channels in
        // the same blocks as the chain did.
        SaturationProcessor saturation;
        saturation.prepare ({ sampleRate, static_cast<juce::uint32> (blockSize), 2 });
        saturation.setHue (raw (chain.processor, "hue"));
        const float drive = raw (chain.processor, "infernoDrive");
        TestSignals::processInBlocks (saturated, blockSize, [&] (auto& block) { saturation.process (block, drive, -16.0f); });

        for (int ch = 2; ch < 4; ++ch)
            for (int i = 0; i < output.getNumSamples(); ++i)
                ASSERT_EQ (output.getSample (ch, i), saturated.getSample (ch, i) * 0.794f) << ch << ":" << i;
    }

    // Constant levels for one block. The RMS of a constant is its magnitude, so 0.0011 and 0.0009
    // bracket the threshold directly.
    struct ActivityCase
    {
        const char* name;
        float left, right;
        bool active;
    };

    void PrintTo (const ActivityCase& c, std::ostream* os) { *os << c.name; }

    class AudioActivity : public ::testing::TestWithParam<ActivityCase> {};

    TEST_P (AudioActivity, FollowsTheRmsOfOutputChannelZero)
    {
        const auto& c = GetParam();
        PreparedProcessor chain (2, 2, 0.0f);

        // Past the first Mix ramp the output is exactly the dry input.
        auto warmUp = TestSignals::constant (2, 4096, 0.5f);
        chain.process (warmUp);
        // The flag has to be true before the measured block; otherwise the cases that expect false
        // could pass without the processor ever having updated it.
        ASSERT_TRUE (chain.processor.audioActive.load());

        juce::AudioBuffer<float> block (2, blockSize);
        juce::FloatVectorOperations::fill (block.getWritePointer (0), c.left, blockSize);
        juce::FloatVectorOperations::fill (block.getWritePointer (1), c.right, blockSize);
        chain.processor.processBlock (block, chain.midi);

        EXPECT_EQ (chain.processor.audioActive.load(), c.active);
    }

    // The last row puts 0.5 on the right and nothing on the left and still expects false: a loud
    // channel 1 must not count.
    INSTANTIATE_TEST_SUITE_P (Levels, AudioActivity, ::testing::Values (
        ActivityCase { "silence", 0.0f, 0.0f, false },
        ActivityCase { "justAboveThreshold", 0.0011f, 0.0f, true },
        ActivityCase { "justBelowThreshold", 0.0009f, 0.0f, false },
        ActivityCase { "onlyTheRightChannel", 0.0f, 0.5f, false }),
        [] (const auto& testInfo) { return std::string (testInfo.param.name); });

    // The block's RMS against the threshold, whatever its length and wherever its energy lies:
    // in the part summed eight at a time or in the samples after it.
    TEST (AudioActivity, IsTheRmsOfTheWholeBlock)
    {
        // A loudSample of -1 means that the whole block sits at the given level. Otherwise the
        // level is 0 and one sample carries all the energy, scaled by the root of the length: 4096
        // samples need 0.0011 * 64 = 0.0704, whose square divided by 4096 gives an RMS of 0.0011
        // again.
        struct Case { int length; float level; int loudSample; bool audible; };

        // Lengths 1 and 7 never fill a group of eight, and 8, 64 and 4096 leave no remainder.
        // Length 13 is one group and five samples after it, so loud sample 3 lies in the group and
        // 12 in the remainder.
        for (const auto& c : { Case { 1, 0.0011f, -1, true }, Case { 7, 0.0009f, -1, false }, Case { 8, 0.0011f, -1, true },
                               Case { 13, 0.0009f, -1, false }, Case { 64, 0.0011f, -1, true }, Case { 64, 0.0009f, -1, false },
                               Case { 13, 0.0f, 12, true }, Case { 13, 0.0f, 3, true }, Case { 4096, 0.0f, 4095, true },
                               Case { 4096, 0.0f, -1, false } })
        {
            std::vector<float> block (static_cast<size_t> (c.length), c.level);

            // One sample whose square alone puts the block's RMS just over the threshold.
            if (c.loudSample >= 0)
                block[static_cast<size_t> (c.loudSample)] = 0.0011f * std::sqrt (static_cast<float> (c.length));

            EXPECT_EQ (SignalChain::isAudible (block.data(), c.length), c.audible)
                << c.length << " samples at " << c.level << ", loud sample " << c.loudSample;
        }
    }

    TEST (AudioActivity, AnEmptyBlockLeavesEverythingAsItWas)
    {
        PreparedProcessor chain (2, 2, 0.0f);
        auto warmUp = TestSignals::constant (2, 4096, 0.5f);
        chain.process (warmUp);

        // A host may pass a block of zero samples. It has no RMS, as the mean would be 0 divided
        // by 0, so the flag must keep the true that the warm-up left.
        juce::AudioBuffer<float> empty (2, 0);
        chain.processor.processBlock (empty, chain.midi);
        EXPECT_TRUE (chain.processor.audioActive.load());
    }

    struct RoutingCase
    {
        const char* name;
        int style;
        float depth;
    };

    void PrintTo (const RoutingCase& c, std::ostream* os) { *os << c.name; }

    class StyleRouting : public ::testing::TestWithParam<RoutingCase> {};

    // Compares the processor with a chain built from the reference namespace, given the same
    // style, settings and input. Any difference in how a style's stages are connected, ordered or
    // scaled shows up as a nonzero difference.
    TEST_P (StyleRouting, TheProcessorGivesTheReferenceChainsSamples)
    {
        const auto& c = GetParam();
        ORVANTAudioProcessor processor;
        processor.enableAllBuses();
        set (processor, "style", static_cast<float> (c.style));
        set (processor, "depth", c.depth);
        set (processor, "hue", 0.3f);
        set (processor, "expanse", 0.6f);
        set (processor, "infernoDrive", 4.0f);
        // Comes after all the parameters are set, so no setting is still on its way to its value
        // while the samples are compared with those of the reference, whose controls stay
        // constant.
        processor.prepareToPlay (sampleRate, blockSize);

        reference::SignalChain reference;
        reference.prepare ({ sampleRate, static_cast<juce::uint32> (blockSize), 2 }, c.style);
        reference.applyStyleSettings (c.style, 0.0f);
        const auto input = TestSignals::noise (2, 4 * blockSize);
        auto fromProcessor = input;
        auto fromReference = input;
        juce::MidiBuffer midi;

        // Mix is 1 from the start, so the processor's output is the wet chain alone.
        TestSignals::processInBlocks (fromProcessor, blockSize, [&] (auto& block) { processor.processBlock (block, midi); });
        // The reference gets the values as the parameters hold them (snapped to their steps).
        SignalChain::Controls controls;
        // These are filled by reading the processor's parameters back instead of repeating the
        // literals above, since a value snapped to a step may differ slightly from the one that
        // was set.
        controls.style = c.style;
        controls.depth = raw (processor, "depth");
        controls.hue = raw (processor, "hue");
        controls.expanse = raw (processor, "expanse");
        controls.drive = raw (processor, "infernoDrive");
        TestSignals::processInBlocks (fromReference, blockSize, [&] (auto& block)
                                      {
                                          juce::ScopedNoDenormals noDenormals;   // as a host block runs
                                          reference.process (block, controls);
                                      });

        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (TestSignals::maxAbsDifference (fromProcessor, fromReference, ch), 0.0f) << ch;
    }

    INSTANTIATE_TEST_SUITE_P (Styles, StyleRouting, ::testing::Values (
        RoutingCase { "canyon", 0, 0.5f },
        RoutingCase { "cathedral", 1, 0.5f },
        RoutingCase { "inferno", 2, 0.5f },
        RoutingCase { "infernoWithoutImmersion", 2, 0.001f }),
        [] (const auto& testInfo) { return std::string (testInfo.param.name); });
}

namespace
{
    /** Renders noise then silence through one style at full Mix. */
    juce::AudioBuffer<float> styleRender (int style)
    {
        ORVANTAudioProcessor processor;
        processor.enableAllBuses();
        // Only the style is set; full Mix is the parameter's default.
        ProcessorParameters::set (processor, "style", static_cast<float> (style));
        processor.prepareToPlay (48000.0, 256);

        // One second at 48 kHz: 12000 samples of noise, a quarter of a second, and then 36000 of
        // silence in which the tail rings out.
        auto audio = TestSignals::noise (2, 48000, 0.9f);
        for (int ch = 0; ch < 2; ++ch)
            audio.clear (ch, 12000, 36000);

        juce::MidiBuffer midi;
        TestSignals::processInBlocks (audio, 256, [&] (auto& block) { processor.processBlock (block, midi); });
        return audio;
    }

    TEST (StyleSmoke, EveryStyleGivesFiniteBoundedAndDistinctOutput)
    {
        const auto canyon = styleRender (0);
        const auto cathedral = styleRender (1);
        const auto inferno = styleRender (2);

        // The bounds are wide on purpose for a smoke test: they catch NaN, runaway feedback and
        // silence, not a change in the sound.
        for (const auto* output : { &canyon, &cathedral, &inferno })
        {
            EXPECT_TRUE (TestSignals::allFinite (*output));
            EXPECT_LT (SignalAnalysis::peak (*output), 4.0f);
            EXPECT_GT (SignalAnalysis::rms (*output), 1.0e-4f);
        }

        // Each pair is compared once. One sample on channel 0 that differs by more than 0.001 is
        // enough to call two styles distinct.
        EXPECT_GT (TestSignals::maxAbsDifference (canyon, cathedral, 0), 1.0e-3f);
        EXPECT_GT (TestSignals::maxAbsDifference (canyon, inferno, 0), 1.0e-3f);
        EXPECT_GT (TestSignals::maxAbsDifference (cathedral, inferno, 0), 1.0e-3f);
    }
}

namespace
{
    struct RepeatCase
    {
        const char* name;
        int style;
        bool preparedAgain;   // false: the host resets it (JUCE's VST3 client on a stop)
    };

    void PrintTo (const RepeatCase& c, std::ostream* os) { *os << c.name; }

    class Repeatable : public ::testing::TestWithParam<RepeatCase> {};

    /** Whole blocks of silence, then a noise burst and its tail, through a processor block by block. */
    juce::AudioBuffer<float> burstAfterSilence (PreparedProcessor& p, int silentBlocks)
    {
        // Whole blocks keep the block boundaries inside the burst in the same places however long
        // the silence was. The output of the silence is dropped, so two results line up at the
        // first sample of the burst.
        auto silence = juce::AudioBuffer<float> (2, silentBlocks * blockSize);
        silence.clear();
        p.process (silence);

        // One second of signal: 22050 samples of noise, then as many of silence for the tail.
        // Every call makes the same burst.
        auto burst = TestSignals::noise (2, static_cast<int> (sampleRate), 0.5f, 11);
        for (int ch = 0; ch < 2; ++ch)
            burst.clear (ch, burst.getNumSamples() / 2, burst.getNumSamples() / 2);

        p.process (burst);
        return burst;
    }

    // What a cleared processor plays depends only on its settings and the audio since: not on what
    // it played before, nor on how long the host ran it in silence first (the lines' walks, the
    // shimmer's voices and every glide start with the first sound), so a host's second export, or
    // playback started again from the same place, repeats the first sample for sample.
    TEST_P (Repeatable, AClearedProcessorPlaysTheSameWhateverRanBefore)
    {
        // Starts in the next style, wrapping round at the end, with another Mix and hue, so that
        // three seconds of noise leave state behind that differs from the fresh instance's in
        // every respect tested.
        PreparedProcessor used (2, 2, 0.3f, (GetParam().style + 1) % Styles::count);
        set (used.processor, "hue", 0.1f);
        auto before = TestSignals::noise (2, 3 * static_cast<int> (sampleRate), 0.5f, 5);
        used.process (before);

        // The settings change after the noise and before the clearing, with no block in between.
        // Clearing must therefore take over the new values at once; a glide left from 0.3 to 1
        // would make the outputs differ.
        set (used.processor, "mix", 1.0f);
        set (used.processor, "hue", 0.45f);
        set (used.processor, "style", static_cast<float> (GetParam().style));

        if (GetParam().preparedAgain)
        {
            used.processor.releaseResources();
            used.processor.prepareToPlay (sampleRate, blockSize);
        }
        else
        {
            used.processor.reset();
        }

        PreparedProcessor fresh (2, 2, 1.0f, GetParam().style);
        set (fresh.processor, "hue", 0.45f);

        // 3 blocks are 1536 samples of silence and 40 are 20480, so anything that moved on during
        // silence would be at a different point when the burst starts.
        const auto again = burstAfterSilence (used, 3);
        const auto first = burstAfterSilence (fresh, 40);

        // The input is silent in this half, so what sounds there is the reverb's tail. Without
        // this check two silent outputs would count as equal.
        EXPECT_GT (again.getMagnitude (0, again.getNumSamples() / 2, again.getNumSamples() / 2), 0.01f) << "a tail sounds";
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (TestSignals::maxAbsDifference (again, first, ch), 0.0f) << "channel " << ch;
    }

    INSTANTIATE_TEST_SUITE_P (Styles, Repeatable, ::testing::Values (
        RepeatCase { "canyonReset", Styles::canyon, false },
        RepeatCase { "canyonPreparedAgain", Styles::canyon, true },
        RepeatCase { "cathedralReset", Styles::cathedral, false },
        RepeatCase { "cathedralPreparedAgain", Styles::cathedral, true },
        RepeatCase { "infernoReset", Styles::inferno, false },
        RepeatCase { "infernoPreparedAgain", Styles::inferno, true }),
        [] (const auto& testInfo) { return std::string (testInfo.param.name); });
}
