// The factory presets: a table every format's host lists (the VST3's programs, the LV2 bundle's
// presets), whose choice is the user's edit of all six values.
#include "core/PluginProcessor.h"
#include "dsp/primitives/ExactlyEqual.h"
#include "support/ExpectedParameters.h"
#include "support/MessageLoop.h"
#include "support/ProcessorParameters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <thread>

using namespace orvant;

namespace
{
    std::map<std::string, float> valuesOf (const Presets::Preset& preset)
    {
        return { { "style", static_cast<float> (preset.style) }, { "depth", preset.depth }, { "hue", preset.hue },
                 { "expanse", preset.expanse }, { "mix", preset.mix }, { "infernoDrive", preset.infernoDrive } };
    }

    /** What a host hears of each parameter: its gestures and values, in order. */
    struct HostLog : juce::AudioProcessorListener
    {
        explicit HostLog (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
        ~HostLog() override { processor.removeListener (this); }

        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
        {
            events[index] += "v";
            lastHeard[index] = value;
        }
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { events[index] += "("; }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { events[index] += ")"; }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            programChanges += details.programChanged ? 1 : 0;
        }

        /** The restore tells the host its values, but no gesture: only a choice makes one. */
        bool heardNoGesture() const
        {
            return std::all_of (events.begin(), events.end(), [] (const auto& e) { return e.second.find ('(') == std::string::npos; });
        }

        /** What the host heard last of every parameter is what the processor holds. */
        bool heardLastWhatItHolds() const
        {
            for (auto* parameter : processor.getParameters())
            {
                const auto heard = lastHeard.find (parameter->getParameterIndex());
                if (heard != lastHeard.end() && ! orvant::exactlyEqual (heard->second, parameter->getValue()))
                    return false;
            }
            return true;
        }

        juce::AudioProcessor& processor;
        std::map<int, std::string> events;
        std::map<int, float> lastHeard;
        int programChanges = 0;
    };

    juce::MemoryBlock stateOf (juce::AudioProcessor& processor)
    {
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        return state;
    }

    void expectValuesOf (ORVANTAudioProcessor& processor, const Presets::Preset& preset)
    {
        for (const auto& [id, value] : valuesOf (preset))
            EXPECT_FLOAT_EQ (ProcessorParameters::raw (processor, id.c_str()), value) << id;
    }

    /** Runs `hostCalls` on a thread of the host's own, as a host calls a plug-in that has not
        opened a window yet (JUCE's message thread is then another). */
    void onAHostThread (const std::function<void()>& hostCalls)
    {
        std::thread host (hostCalls);
        host.join();
    }

    /** The host's calls from its own thread (Ardour 7) or from the message thread (Ardour 8). */
    void asTheHostCalls (bool fromTheHostsThread, const std::function<void()>& hostCalls)
    {
        if (fromTheHostsThread)
            onAHostThread (hostCalls);
        else
            hostCalls();
    }

    TEST (FactoryPresets, DefaultIsAFreshInstance)
    {
        const auto& first = Presets::factory.front();
        EXPECT_STREQ (first.name, "Default");

        for (const auto& expected : ExpectedParameters::all())
            EXPECT_FLOAT_EQ (valuesOf (first).at (expected.id), expected.defaultValue) << expected.id;
    }

    // Every preset's values lie in their parameters' ranges and on their steps, so a host (and the
    // saved state) gives back exactly what the table says; every style has a few, each named once.
    TEST (FactoryPresets, AreInRangeOnTheirStepsAndNamedOnce)
    {
        ORVANTAudioProcessor processor;
        std::set<std::string> names;
        std::map<int, int> perStyle;

        for (const auto& preset : Presets::factory)
        {
            SCOPED_TRACE (preset.name);
            EXPECT_TRUE (names.insert (preset.name).second) << "named twice";
            ++perStyle[preset.style];

            for (const auto& [id, value] : valuesOf (preset))
            {
                const auto* parameter = processor.getAPVTS().getParameter (id);
                const auto& range = parameter->getNormalisableRange();
                EXPECT_GE (value, range.start) << id;
                EXPECT_LE (value, range.end) << id;
                EXPECT_FLOAT_EQ (range.snapToLegalValue (value), value) << id << " is off its step";
            }
        }

        for (int style = 0; style < Styles::count; ++style)
            EXPECT_GE (perStyle[style], 3) << Styles::row (style).name;
    }

    // Choosing a preset is the user's edit: every value reaches the host inside a gesture, the
    // program is the one chosen, and a project saved then brings the same values back.
    TEST (FactoryPresets, ChoosingOneIsTheUsersEditOfAllSixValues)
    {
        for (int index = 0; index < Presets::count; ++index)
        {
            const auto& preset = Presets::factory[static_cast<size_t> (index)];
            SCOPED_TRACE (preset.name);
            ORVANTAudioProcessor processor;
            ProcessorParameters::set (processor, "mix", 0.01f);   // away from every preset's

            HostLog host (processor);
            ProcessorParameters::chooseProgram (processor, index);
            EXPECT_EQ (processor.getCurrentProgram(), index);

            for (auto* parameter : processor.getParameters())
                EXPECT_EQ (host.events[parameter->getParameterIndex()], "(v)") << parameter->getName (64);

            juce::MemoryBlock state;
            processor.getStateInformation (state);
            ORVANTAudioProcessor restored;
            restored.setStateInformation (state.getData(), static_cast<int> (state.getSize()));

            for (const auto& [id, value] : valuesOf (preset))
                EXPECT_FLOAT_EQ (ProcessorParameters::raw (restored, id.c_str()), value) << id;

            EXPECT_EQ (restored.getCurrentProgram(), index);
        }
    }

    // A project keeps the values the user set after choosing a preset: restoring it chooses
    // nothing again, and a project of a build without presets comes back at program 0 untouched.
    TEST (FactoryPresets, RestoringAProjectChoosesNoPreset)
    {
        ORVANTAudioProcessor source;
        ProcessorParameters::chooseProgram (source, 6);
        ProcessorParameters::set (source, "hue", 0.12f);
        juce::MemoryBlock state;
        source.getStateInformation (state);

        ORVANTAudioProcessor restored;
        HostLog host (restored);
        restored.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
        EXPECT_EQ (restored.getCurrentProgram(), 6);
        EXPECT_FLOAT_EQ (ProcessorParameters::raw (restored, "hue"), 0.12f);

        // The state as the previous build wrote it: no program.
        auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), static_cast<int> (state.getSize()));
        ASSERT_NE (xml, nullptr);
        xml->removeAttribute ("program");
        juce::MemoryBlock previous;
        juce::AudioProcessor::copyXmlToBinary (*xml, previous);

        ORVANTAudioProcessor fromPreviousBuild;
        fromPreviousBuild.setStateInformation (previous.getData(), static_cast<int> (previous.getSize()));
        EXPECT_EQ (fromPreviousBuild.getCurrentProgram(), 0);
        EXPECT_FLOAT_EQ (ProcessorParameters::raw (fromPreviousBuild, "hue"), 0.12f);
        EXPECT_FLOAT_EQ (ProcessorParameters::raw (fromPreviousBuild, "style"), 1.0f);
    }
}

namespace
{
    // A project saved after the user chose Stone Nave in the host's menu and then Ember Room in the
    // window, with Mix moved after: the host (Ardour) still remembers Stone Nave as its program.
    constexpr float mixMovedTo = 0.2f;

    juce::MemoryBlock aProjectAwayFromTheHostsProgram()
    {
        ORVANTAudioProcessor source;
        ProcessorParameters::chooseProgram (source, 6);
        source.choosePresetInWindow (9);
        ProcessorParameters::set (source, "mix", mixMovedTo);
        return stateOf (source);
    }

    /** The values that project holds: Ember Room's, with Mix moved. */
    Presets::Preset theProjectsValues()
    {
        auto values = Presets::factory[9];
        values.mix = mixMovedTo;
        return values;
    }

    // On reopening, the host sets its program on the fresh instance and then restores the project,
    // from its own thread (Ardour 7) or the message thread (Ardour 8): the project's values stand,
    // and they are what the host heard last.
    TEST (HostPrograms, AProjectRestoredAfterTheHostSetsItsProgramKeepsItsValues)
    {
        const auto saved = aProjectAwayFromTheHostsProgram();
        const auto expected = theProjectsValues();

        for (const bool fromTheHostsThread : { true, false })
        {
            SCOPED_TRACE (fromTheHostsThread ? "the host's thread" : "the message thread");
            ORVANTAudioProcessor reopened;
            HostLog host (reopened);
            const auto chooseThenRestore = [&]
            {
                reopened.setCurrentProgram (6);
                reopened.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
            };

            asTheHostCalls (fromTheHostsThread, chooseThenRestore);

            MessageLoop::runFor (3 * ProgramChoice::restoreWindowMs);
            expectValuesOf (reopened, expected);
            EXPECT_EQ (reopened.getCurrentProgram(), 9);
            EXPECT_TRUE (host.heardLastWhatItHolds());

            // From the host's thread the choice waited and was dropped.
            if (fromTheHostsThread)
            {
                EXPECT_TRUE (host.heardNoGesture());
            }
        }
    }

    // Ardour 8 sets its program on the message thread, where it is applied at once and Ardour is told
    // the preset's values; it restores the project next and sends those values back with its next
    // audio block. Once that block has run, the project's values are written again as edits.
    TEST (HostPrograms, APresetTheHostSendsBackAfterARestoreGivesWayToTheProject)
    {
        const auto saved = aProjectAwayFromTheHostsProgram();
        const auto expected = theProjectsValues();

        ORVANTAudioProcessor reopened;
        reopened.setCurrentProgram (9);
        reopened.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
        HostLog host (reopened);

        // The host's echo, as JUCE's client applies the changes a block brings.
        auto* mix = reopened.getAPVTS().getParameter ("mix");
        const auto echoed = mix->convertTo0to1 (Presets::factory[9].mix);
        mix->setValue (echoed);
        mix->sendValueChangedMessageToListeners (echoed);
        reopened.prepareToPlay (48000.0, 64);
        juce::AudioBuffer<float> block (2, 64);
        block.clear();
        juce::MidiBuffer midi;
        reopened.processBlock (block, midi);

        MessageLoop::runFor (10 * ProgramChoice::restoreWindowMs);
        expectValuesOf (reopened, expected);
        EXPECT_EQ (host.events[mix->getParameterIndex()], "v(v)") << "the echo, then the project's value as an edit";
        EXPECT_TRUE (host.heardLastWhatItHolds());
    }

    // A host that restores the project first and then sets a program it remembers (on its own
    // thread or on the message thread) is still restoring: the project's values stand. A moment
    // later a choice is the user's again.
    TEST (HostPrograms, AProgramTheHostSetsRightAfterARestoreChoosesNothing)
    {
        const auto saved = aProjectAwayFromTheHostsProgram();
        const auto expected = theProjectsValues();

        for (const bool fromTheHostsThread : { true, false })
        {
            SCOPED_TRACE (fromTheHostsThread ? "the host's thread" : "the message thread");
            ORVANTAudioProcessor reopened;
            const auto restoreThenChoose = [&]
            {
                reopened.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
                reopened.setCurrentProgram (6);
            };

            asTheHostCalls (fromTheHostsThread, restoreThenChoose);

            MessageLoop::runFor (3 * ProgramChoice::restoreWindowMs);
            expectValuesOf (reopened, expected);
            EXPECT_EQ (reopened.getCurrentProgram(), 9);

            ProcessorParameters::chooseProgram (reopened, 6);
            expectValuesOf (reopened, Presets::factory[6]);
        }
    }

    // Ardour 8 sets its last program, the one the project was saved with, well after restoring the
    // project: that program again chooses nothing, however late; once another is chosen, it is a
    // choice like any.
    TEST (HostPrograms, TheProgramTheProjectWasSavedWithSetLaterChoosesNothing)
    {
        const auto saved = aProjectAwayFromTheHostsProgram();
        const auto expected = theProjectsValues();

        ORVANTAudioProcessor reopened;
        reopened.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
        MessageLoop::runFor (3 * ProgramChoice::restoreWindowMs);

        for (int late = 0; late < 2; ++late)
        {
            ProcessorParameters::chooseProgram (reopened, 9);
            expectValuesOf (reopened, expected);
        }

        ProcessorParameters::chooseProgram (reopened, 6);
        expectValuesOf (reopened, Presets::factory[6]);
        ProcessorParameters::chooseProgram (reopened, 9);
        expectValuesOf (reopened, Presets::factory[9]);
    }

    // A host's choice from its own thread with no project behind it is the user's: it reaches the
    // parameters from the message thread, as the user's edit, and a project saved even before that
    // holds its values.
    TEST (HostPrograms, AChoiceFromTheHostsThreadIsAppliedOnTheMessageThread)
    {
        ORVANTAudioProcessor processor;
        HostLog host (processor);
        onAHostThread ([&] { processor.setCurrentProgram (7); });
        EXPECT_EQ (processor.getCurrentProgram(), 7);

        ASSERT_TRUE (MessageLoop::runUntil ([&] { return orvant::exactlyEqual (ProcessorParameters::raw (processor, "mix"), Presets::factory[7].mix); },
                                            10 * ProgramChoice::restoreWindowMs));
        expectValuesOf (processor, Presets::factory[7]);
        for (auto* parameter : processor.getParameters())
            EXPECT_EQ (host.events[parameter->getParameterIndex()], "(v)") << parameter->getName (64);

        ORVANTAudioProcessor savedAtOnce;
        juce::MemoryBlock state;
        onAHostThread ([&]
        {
            savedAtOnce.setCurrentProgram (3);
            savedAtOnce.getStateInformation (state);
        });
        ORVANTAudioProcessor restored;
        restored.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
        expectValuesOf (restored, Presets::factory[3]);
    }

    // A choice in the window is the user's edit too, and the host is told the program changed, so
    // that its own preset display names it rather than the one it chose last.
    TEST (HostPrograms, AChoiceInTheWindowTellsTheHostTheProgram)
    {
        ORVANTAudioProcessor processor;
        processor.setCurrentProgram (6);
        HostLog host (processor);
        processor.choosePresetInWindow (9);

        EXPECT_EQ (processor.getCurrentProgram(), 9);
        EXPECT_EQ (host.programChanges, 1);
        expectValuesOf (processor, Presets::factory[9]);
        for (auto* parameter : processor.getParameters())
            EXPECT_EQ (host.events[parameter->getParameterIndex()], "(v)") << parameter->getName (64);
    }
}
