/*
 * Covers how parameter values survive the calls a host makes, and how the processor behaves across
 * repeated preparation and unusual block sizes. The preset and preparation tests compare raw
 * parameter values and use a recorder to see which parameters the host was told about. The later
 * tests run audio: they measure the decay after a second prepareToPlay, compare long blocks with
 * short ones, and count allocations in processBlock. Order matters throughout, since a recorder or
 * counter only covers what happens after it is created.
 */
#include "core/PluginProcessor.h"
#include "support/HostNotifications.h"
#include "support/ProcessorParameters.h"
#include "support/AllocationCounter.h"
#include "support/TestSignals.h"
#include "SignalAnalysis.h"

#include <gtest/gtest.h>

using namespace orvant;

namespace
{
    using ProcessorParameters::raw;
    using ProcessorParameters::set;

    // The values a style's preset must write, with the style given by its index from 0 to 2.
    struct PresetCase
    {
        const char* name;
        int style;
        float depth, hue, expanse;
    };

    void PrintTo (const PresetCase& c, std::ostream* os) { *os << c.name; }

    class StylePreset : public ::testing::TestWithParam<PresetCase> {};

    TEST_P (StylePreset, WritesImmerseHueAndExpanseAndTellsTheHost)
    {
        const auto& c = GetParam();
        ORVANTAudioProcessor processor;
        HostNotifications host (processor);

        processor.applyReverbPreset (c.style, 0.0f);

        EXPECT_FLOAT_EQ (raw (processor, "depth"), c.depth);
        EXPECT_FLOAT_EQ (raw (processor, "hue"), c.hue);
        EXPECT_FLOAT_EQ (raw (processor, "expanse"), c.expanse);
        // The numbers are positions in the host's parameter list: 1 is depth, 2 is hue and 3 is
        // expanse. Style, at 0, must not be reported, as the preset leaves it alone. The canyon
        // values equal the defaults, yet the host must still be told of them.
        EXPECT_EQ (host.changedParameters(), (std::set<int> { 1, 2, 3 }));
    }

    INSTANTIATE_TEST_SUITE_P (Styles, StylePreset, ::testing::Values (
        PresetCase { "canyon", 0, 0.4f, 0.45f, 0.35f },
        PresetCase { "cathedral", 1, 0.25f, 0.52f, 0.4f },
        PresetCase { "inferno", 2, 0.0f, 0.4f, 0.35f }),
        [] (const auto& testInfo) { return std::string (testInfo.param.name); });

    // 3 and -1 are the nearest indexes outside the valid 0 to 2. Both must be ignored without a
    // single notification.
    TEST (StylePresetIndex, OutsideTheStylesWritesNothing)
    {
        ORVANTAudioProcessor processor;
        HostNotifications host (processor);
        processor.applyReverbPreset (3, 0.0f);
        processor.applyReverbPreset (-1, 0.0f);
        EXPECT_TRUE (host.changedParameters().empty());
    }

    // A host that prepares before it restores a project hears of any value written here only
    // after the restore, and writes it back over the project's.
    TEST (PrepareToPlay, AFreshInstanceHoldsItsStylePresetFromTheStartAndPreparingTellsTheHostNothing)
    {
        ORVANTAudioProcessor processor;
        HostNotifications host (processor);

        // A rate of 0 stands for the instance before its first preparation. The other two passes
        // prepare the same instance again, so a value written by either the first or a repeated
        // preparation would show up.
        for (double rate : { 0.0, 48000.0, 96000.0 })
        {
            if (rate > 0.0)
                processor.prepareToPlay (rate, 512);

            EXPECT_FLOAT_EQ (raw (processor, "depth"), 0.4f) << rate;
            EXPECT_FLOAT_EQ (raw (processor, "hue"), 0.45f) << rate;
            EXPECT_FLOAT_EQ (raw (processor, "expanse"), 0.35f) << rate;
        }

        EXPECT_TRUE (host.changedParameters().empty());
    }

    TEST (PrepareToPlay, KeepsAStateTheHostRestored)
    {
        // The four values all differ from the defaults, so a state that was dropped or overwritten
        // by a style preset cannot pass.
        ORVANTAudioProcessor source;
        set (source, "style", 1.0f);
        set (source, "depth", 0.9f);
        set (source, "hue", 0.1f);
        set (source, "expanse", 0.7f);
        juce::MemoryBlock state;
        source.getStateInformation (state);

        ORVANTAudioProcessor processor;
        processor.prepareToPlay (48000.0, 512);
        processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
        // Created after the restore, so the changes made by setStateInformation are not recorded
        // and only the two preparations below can fill the set.
        HostNotifications host (processor);
        processor.prepareToPlay (44100.0, 256);
        processor.prepareToPlay (96000.0, 1024);   // a later rate or block-size change keeps them too
        EXPECT_TRUE (host.changedParameters().empty());

        EXPECT_FLOAT_EQ (raw (processor, "depth"), 0.9f);
        EXPECT_FLOAT_EQ (raw (processor, "hue"), 0.1f);
        EXPECT_FLOAT_EQ (raw (processor, "expanse"), 0.7f);
    }

    // Each instance has one value changed and one left alone: the change must survive preparation,
    // and the untouched value must stay at its default.
    TEST (PrepareToPlay, KeepsValuesSetBeforeOrBetweenPreparations)
    {
        ORVANTAudioProcessor setBefore;
        set (setBefore, "hue", 0.8f);
        setBefore.prepareToPlay (48000.0, 512);
        EXPECT_FLOAT_EQ (raw (setBefore, "hue"), 0.8f);
        EXPECT_FLOAT_EQ (raw (setBefore, "expanse"), 0.35f);

        ORVANTAudioProcessor setBetween;
        setBetween.prepareToPlay (48000.0, 512);
        set (setBetween, "expanse", 0.9f);
        setBetween.prepareToPlay (48000.0, 128);
        EXPECT_FLOAT_EQ (raw (setBetween, "expanse"), 0.9f);
        EXPECT_FLOAT_EQ (raw (setBetween, "hue"), 0.45f);
    }

    TEST (PrepareToPlay, ARejectedStateLeavesTheInstanceFresh)
    {
        ORVANTAudioProcessor processor;
        const char junk[] = "not a state at all";
        processor.setStateInformation (junk, sizeof (junk));
        processor.prepareToPlay (48000.0, 512);
        EXPECT_FLOAT_EQ (raw (processor, "hue"), 0.45f);
    }

    // The silent block lets the engine take up the 5 s decay before the second preparation resets
    // it. Expanse does not change after that, so code that passed the decay on only when the
    // parameter moved would leave the engine at 10 s, far outside the accepted 4.5 to 5.5 s.
    TEST (PrepareToPlay, AgainKeepsTheDecayFollowingExpanse)
    {
        // The engine restarts at 10 s when prepared; an unchanged Expanse (5 s here)
        // must still reach it afterwards.
        constexpr double rate = 24000.0;
        ORVANTAudioProcessor processor;
        processor.enableAllBuses();
        set (processor, "expanse", 0.0f);
        set (processor, "depth", 0.0f);
        processor.prepareToPlay (rate, 512);

        juce::MidiBuffer midi;
        auto warmUp = TestSignals::constant (2, 512, 0.0f);
        processor.processBlock (warmUp, midi);
        processor.prepareToPlay (rate, 512);

        // Seven seconds at 24 kHz are 168000 samples, longer than the expected 5 s decay.
        auto response = TestSignals::impulse (2, static_cast<int> (rate * 7.0));
        TestSignals::processInBlocks (response, 512, [&] (auto& block) { processor.processBlock (block, midi); });

        const auto rt60 = SignalAnalysis::rt60FromT30 (response, rate);
        // Asserted because the estimate is optional and the next line dereferences it.
        ASSERT_TRUE (rt60.has_value());
        EXPECT_NEAR (*rt60, 5.0, 0.5);
    }

    // A host renders the reported tail after every region: shorter than the decay cuts the
    // reverb off, and much longer than the longest line rings adds silence to every bounce.
    TEST (TailLength, CoversTheDecayTimeOfEveryExpanseAndNotMuchMore)
    {
        ORVANTAudioProcessor processor;

        for (float expanse : { 0.0f, 0.24f, 0.5f, 1.0f })
        {
            set (processor, "expanse", expanse);
            // Expanse maps linearly to 5 to 30 s. At 0.24 the decay is 11 s, so a reported tail
            // from 11 to just over 22 s passes.
            const double decaySeconds = 5.0 + 25.0 * expanse;
            EXPECT_GE (processor.getTailLengthSeconds(), decaySeconds) << expanse;
            EXPECT_LE (processor.getTailLengthSeconds(), 2.0 * decaySeconds + 1.0e-3) << expanse;
        }
    }

    // A host may send more samples than it announced; they sound as the same audio in the
    // announced size would, and only the first such block grows the scratch buffers.
    TEST (LongBlocks, SoundAsInPreparedSizeBlocksAndGrowTheScratchBuffersOnlyOnce)
    {
        // The 1000-sample buffers are longer than this and no whole multiple of it: three blocks
        // of 256 leave 232 samples, so the remainder is tested too.
        constexpr int preparedSize = 256;
        const auto makePrepared = []
        {
            auto processor = std::make_unique<ORVANTAudioProcessor>();
            processor->enableAllBuses();
            set (*processor, "style", 1.0f);
            processor->prepareToPlay (48000.0, preparedSize);
            return processor;
        };

        const auto longBlocks = makePrepared();
        const auto shortBlocks = makePrepared();
        juce::MidiBuffer midi;

        auto first = TestSignals::noise (2, 1000);
        auto second = TestSignals::noise (2, 1000, 0.5f, 7);
        // Processing works in place, so the copies must be taken before either processor touches
        // the signals.
        auto firstInShortBlocks = first, secondInShortBlocks = second;

        longBlocks->processBlock (first, midi);
        // Starts after the first long block, whose growth of the scratch buffers is allowed, and
        // is read straight after the second, before the comparison work begins.
        AllocationCounter allocations;
        longBlocks->processBlock (second, midi);
        const auto allocationsInSecond = allocations.count();

        // Both signals go through the same processor in the same order as above, because the
        // reverb of the first still sounds in the second.
        for (auto* signal : { &firstInShortBlocks, &secondInShortBlocks })
            TestSignals::processInBlocks (*signal, preparedSize, [&] (auto& block) { shortBlocks->processBlock (block, midi); });

        EXPECT_TRUE (TestSignals::identical (first, firstInShortBlocks));
        EXPECT_TRUE (TestSignals::identical (second, secondInShortBlocks));

        if (AllocationCounter::isAvailable())
        {
            EXPECT_EQ (allocationsInSecond, 0u);
        }
    }

    TEST (AudioThread, ProcessBlockNeverAllocates)
    {
        // Without a working counter the total would prove nothing, so the test is reported as
        // skipped instead of passed.
        if (! AllocationCounter::isAvailable())
            GTEST_SKIP() << "allocation counting is off in sanitizer builds";

        ORVANTAudioProcessor processor;
        processor.enableAllBuses();
        processor.prepareToPlay (48000.0, 512);
        juce::MidiBuffer midi;
        auto block = TestSignals::noise (2, 512);

        // Style changes, hue glides, Immerse crossing its threshold and a Mix move,
        // each followed by enough blocks for every glide to run.
        const std::vector<std::pair<const char*, float>> changes {
            { "style", 1.0f }, { "hue", 0.9f }, { "depth", 0.0f }, { "depth", 0.6f },
            { "style", 2.0f }, { "hue", 0.1f }, { "mix", 0.3f }, { "style", 0.0f }, { "expanse", 1.0f } };

        std::size_t allocationsOnAudioThread = 0;

        for (const auto& [id, value] : changes)
        {
            set (processor, id, value);   // the host's thread, not counted

            // A new counter for each change keeps allocations made by set() out of the total. No
            // warm-up block runs before the first change, so the very first processBlock after
            // preparation is counted as well.
            AllocationCounter allocations;

            // Twenty blocks of 512 are 10240 samples, about 0.21 s at 48 kHz. The same buffer is
            // processed in place each time, so each output becomes the next input.
            for (int i = 0; i < 20; ++i)
                processor.processBlock (block, midi);

            allocationsOnAudioThread += allocations.count();
        }

        EXPECT_EQ (allocationsOnAudioThread, 0u);
    }
}
