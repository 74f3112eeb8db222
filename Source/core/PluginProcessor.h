#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "ParamIDs.h"
#include "Presets.h"
#include "ProgramChoice.h"
#include "announcements/Announcement.h"
#if ORVANT_ANNOUNCEMENTS
#include "announcements/AnnouncementClient.h"
#endif
#include "dsp/chain/SignalChain.h"
#include "formats/vst3/Vst3ProgramNotice.h"

#include <array>
#include <atomic>
#include <vector>

namespace orvant
{

/** The plug-in instance: parameters, the per-style signal chain and the saved state. */
class ORVANTAudioProcessor : public juce::AudioProcessor,
                             public juce::VST3ClientExtensions
{
public:
    ORVANTAudioProcessor();
    ~ORVANTAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    /** Clears the signal state (the tail, the lines' walks), as JUCE's VST3 client asks when the
        host stops processing: what follows depends only on the audio from here on. */
    void reset() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;

    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    /** The factory presets are the programs: choosing one is the user's edit of all six values. */
    int getNumPrograms() override { return Presets::count; }
    int getCurrentProgram() override { return programs.current(); }
    /** The host's choice. */
    void setCurrentProgram (int index) override;
    /** The user's choice in the window (message thread): applied, and the host told the program. */
    void choosePresetInWindow (int index);
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    juce::AudioProcessorValueTreeState& getAPVTS() noexcept { return apvts; }

    void setIComponentHandler (Steinberg::FUnknown* handler) override { programNotice.setComponentHandler (handler); }

    /** Applies a style's engine settings and writes its Immerse, Hue and Expanse values, telling
        the host. Nothing calls it on its own: the plug-in never writes a parameter unasked. */
    void applyReverbPreset (int style, float preDelay);

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    /** Seconds the output rings on after the input stops, for a given decay time. */
    static double tailSecondsForDecay (float decaySeconds) noexcept;

    /** Truncates a raw style value to an index that is always safe for the style table. */
    static int styleIndexFromRaw (float rawStyle) noexcept;

    std::atomic<bool> audioActive { false };

    /** The maker's announcements from the last successful check; message thread only, never saved. */
    std::vector<Announcement> announcements;

#if ORVANT_ANNOUNCEMENTS
    /** Fetches the announcement list without waiting for it: when the answer is in (on the message
        thread, later), a list replaces announcements, and then `whenDone` runs either way. Nothing
        runs if the processor has gone by then. */
    void checkForAnnouncements (std::function<void()> whenDone);
    /** Sends one report ("shown", "dismissed" or "clicked") after those sent before it, without
        waiting for it; failures are dropped. */
    void trackAnnouncementAction (const juce::String& announcementId, const juce::String& action);
    AnnouncementClient& getAnnouncementClient() noexcept { return announcementClient; }
#endif

private:
    void writePresetParameters (int style);
    void writeFactoryPreset (int index);
    void writeRestoredValuesAgain();
    /** Sets a parameter as the user would: one gesture, the host told. */
    void setAsUserEdit (const juce::String& id, float value);
    SignalChain::Controls currentControls() const noexcept;
    void processMono (juce::AudioBuffer<float>& buffer, int numSamples);
    static void foldToMid (const juce::AudioBuffer<float>& stereo, juce::AudioBuffer<float>& mono, int numSamples);
    juce::ValueTree sanitisedState (juce::ValueTree state);

    juce::AudioProcessorValueTreeState apvts;

    SignalChain chain;
    juce::AudioBuffer<float> monoBuffer; // the stereo pair a mono layout is processed in

#if ORVANT_ANNOUNCEMENTS
    AnnouncementClient announcementClient;
#endif

    // The factory preset chosen last (saved with the state, so that a host restoring its program
    // parameter after a project does not choose it again over the project's values).
    ProgramChoice programs { [this] (int index) { writeFactoryPreset (index); }, [this] { writeRestoredValuesAgain(); } };
    juce::ValueTree restoredState; // the project restored last, for writing its values again
    juce::CriticalSection restoredStateLock;
    Vst3ProgramNotice programNotice;

    std::atomic<float>* styleValue = nullptr;
    std::atomic<float>* depthValue = nullptr;
    std::atomic<float>* hueValue = nullptr;
    std::atomic<float>* expanseValue = nullptr;
    std::atomic<float>* mixValue = nullptr;
    std::atomic<float>* driveValue = nullptr;

    // Reports posted to the message queue reach the processor only while it still exists:
    // a host may delete the instance right after closing its window.
    JUCE_DECLARE_WEAK_REFERENCEABLE (ORVANTAudioProcessor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ORVANTAudioProcessor)
};

} // namespace orvant
