#pragma once

#include "core/PluginProcessor.h"
#include "Lv2MessageLoop.h"
#include "Lv2PortBridge.h"
#include "Lv2Ports.h"

#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <array>
#include <memory>

namespace orvant
{

/** One instance of the LV2 plug-in: the processor, driven by the host's ports. The parameters'
    ports set the parameters when the host moves them, at the start of the block; the plug-in never
    writes its input ports. Its window reaches them through the UI's port writes (Lv2Ui).

    Nothing here lets an exception out: the entry points are C, and a host cannot catch one. */
class Lv2Plugin
{
public:
    Lv2Plugin (double sampleRate, int maxBlockSize, const LV2_URID_Map& map);
    ~Lv2Plugin();

    void connect (uint32_t port, void* data) noexcept;
    void activate() noexcept;
    void run (uint32_t numSamples) noexcept;
    void deactivate() noexcept;

    LV2_State_Status save (LV2_State_Store_Function store, LV2_State_Handle handle) noexcept;
    LV2_State_Status restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle) noexcept;

    ORVANTAudioProcessor& getProcessor() noexcept { return *processor; }
    Lv2PortBridge& getBridge() noexcept { return *bridge; }

    /** The LV2 entry points. */
    static const LV2_Descriptor descriptor;

    /** The longest piece a block is run in, whatever the host's bound: the engine gives the same
        samples at any block size, and a host's huge bound must not size huge buffers. */
    static constexpr int longestPiece = 8192;

private:
    void processInPieces (uint32_t numSamples);
    void outputSilence (uint32_t numSamples) noexcept;

    juce::ScopedJuceInitialiser_GUI juce;
    Lv2MessageLoop::ThreadUser messageLoop;
    std::unique_ptr<ORVANTAudioProcessor> processor;
    std::unique_ptr<Lv2PortBridge> bridge;

    Lv2PortBridge::Ports ports {};
    bool prepared = false; // false when activating failed: the plug-in then outputs silence

    juce::AudioBuffer<float> scratch;
    juce::MidiBuffer midi;
    LV2_URID stateKey = 0, stringType = 0;
};

} // namespace orvant
