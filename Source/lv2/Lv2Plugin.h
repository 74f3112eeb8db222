#pragma once

#include "PluginProcessor.h"
#include "lv2/Lv2MessageLoop.h"
#include "lv2/Lv2Ports.h"

#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <array>
#include <limits>
#include <memory>

namespace orvant
{

/** One instance of the LV2 plug-in: the processor, driven by the host's ports. The parameters'
    ports set the parameters when the host moves them, at the start of the block; the plug-in never
    writes its input ports. Its window reaches them through the UI's port writes (Lv2Ui). */
class Lv2Plugin
{
public:
    Lv2Plugin (double sampleRate, int maxBlockSize, const LV2_URID_Map& map);
    ~Lv2Plugin();

    void connect (uint32_t port, void* data) noexcept;
    void activate();
    void run (uint32_t numSamples);
    void deactivate();

    LV2_State_Status save (LV2_State_Store_Function store, LV2_State_Handle handle);
    LV2_State_Status restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);

    ORVANTAudioProcessor& getProcessor() noexcept { return *processor; }

    /** The LV2 entry points. */
    static const LV2_Descriptor descriptor;

    /** Whether two values of a parameter are the same, give or take what normalising a value
        (the parameter's, or a host's own) leaves in its last bits. */
    static bool sameValue (const juce::RangedAudioParameter& parameter, float a, float b) noexcept;

private:
    void takePortValues();
    void processInPieces (uint32_t numSamples);

    juce::ScopedJuceInitialiser_GUI juce;
    Lv2MessageLoop::ThreadUser messageLoop;
    std::unique_ptr<ORVANTAudioProcessor> processor;
    std::array<juce::RangedAudioParameter*, Lv2Ports::numParameters> parameters {};

    std::array<float*, Lv2Ports::count> ports {};
    // What each parameter port held when last looked at; NaN before the first block.
    std::array<float, Lv2Ports::numParameters> seenPortValues {};
    // Set by a restore: the values it brought stand until the host moves a port away from its default.
    bool restoredSinceLastBlock = false;

    juce::AudioBuffer<float> scratch;
    juce::MidiBuffer midi;
    LV2_URID stateKey = 0, stringType = 0;
};

} // namespace orvant
