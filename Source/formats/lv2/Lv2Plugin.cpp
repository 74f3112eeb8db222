/*
 * Puts the processor behind LV2's C interface. The descriptor's functions turn the host's handle
 * back into an Lv2Plugin and call it; connect() stores port pointers, which run() reads afresh for
 * each block. A run hands the port values to the bridge first, then passes the audio through the
 * scratch pair in pieces no longer than the processor was prepared for. State travels as one text
 * property, and a restore ends by telling the bridge, which weighs the next port values against
 * it.
 */
#include "Lv2Plugin.h"

#include "Lv2Entry.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>

#include <cstring>

namespace orvant
{

namespace
{
    constexpr int fallbackMaxBlockSize = 4096; // for a host that names no bound

    /** The largest block the host will run, from its options. */
    int maxBlockSizeFrom (const LV2_Options_Option* options, const LV2_URID_Map& map)
    {
        // Option keys and types are numbers the host gives out, so both URIs have to be mapped
        // before they can be compared.
        const auto maxBlockLength = map.map (map.handle, LV2_BUF_SIZE__maxBlockLength);
        const auto intType = map.map (map.handle, LV2_ATOM__Int);

        // The list ends at a zero key. An entry of another type or size is passed over, and a
        // bound of zero or less becomes 1.
        for (auto* o = options; o != nullptr && o->key != 0; ++o)
            if (o->key == maxBlockLength && o->type == intType && o->size == sizeof (int32_t) && o->value != nullptr)
                return juce::jmax (1, *static_cast<const int32_t*> (o->value));

        return fallbackMaxBlockSize;
    }

    /** The processor, knowing itself loaded as an LV2 plug-in, as JUCE's wrappers make it. */
    std::unique_ptr<ORVANTAudioProcessor> makeProcessor()
    {
        // The type is set before construction because the AudioProcessor constructor takes it up,
        // and put back afterwards so that a processor made later is not marked as LV2.
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_LV2;
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_LV2);
        auto processor = std::make_unique<ORVANTAudioProcessor>();
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        return processor;
    }
}

// The scratch length is the host's bound held within 1 and longestPiece: 4096 stays 4096, 100000
// becomes 8192. The processor is told the same length, and activate() prepares it for that. The
// header declares the JUCE initialiser and the message loop user first, so both exist before the
// processor and outlive it.
Lv2Plugin::Lv2Plugin (double sampleRate, int maxBlockSize, const LV2_URID_Map& map)
    : processor (makeProcessor()),
      bridge (std::make_unique<Lv2PortBridge> (*processor, sampleRate)),
      scratch (2, juce::jlimit (1, longestPiece, maxBlockSize)),
      stateKey (map.map (map.handle, Lv2Ports::stateKeyUri)),
      stringType (map.map (map.handle, LV2_ATOM__String))
{
    processor->setPlayConfigDetails (2, 2, sampleRate, scratch.getNumSamples());
}

Lv2Plugin::~Lv2Plugin()
{
    // The bridge and the processor go on the message thread, where anything posted to them (the
    // bridge's timer, the announcement client's answers) is handled: never at the same time.
    juce::MessageManager::getInstance()->callFunctionOnMessageThread ([] (void* self) -> void* {
        auto& plugin = *static_cast<Lv2Plugin*> (self);
        // The bridge goes first: it holds a reference to the processor and removes itself from its
        // listeners when destroyed.
        plugin.bridge.reset();
        plugin.processor.reset();
        return nullptr;
    },
                                                                      this);
}

void Lv2Plugin::connect (uint32_t port, void* data) noexcept
{
    // A port number out of range is ignored. A null pointer is stored as it is, and the code that
    // reads the ports checks for it.
    if (port < Lv2Ports::count)
        ports[port] = static_cast<float*> (data);
}

void Lv2Plugin::activate() noexcept
{
    prepared = Lv2Entry::guarded (false, [this] {
        processor->prepareToPlay (processor->getSampleRate(), scratch.getNumSamples());
        return true;
    });
}

void Lv2Plugin::deactivate() noexcept
{
    Lv2Entry::guarded ([this] { processor->releaseResources(); });
}

void Lv2Plugin::run (uint32_t numSamples) noexcept
{
    bridge->takePortValues (ports, numSamples);

    if (auto* freeWheel = ports[Lv2Ports::freeWheeling])
        processor->setNonRealtime (*freeWheel > 0.5f);

    // When a piece throws, the whole block is silenced, including the pieces already written.
    if (! prepared || ! Lv2Entry::guarded (false, [&] { processInPieces (numSamples); return true; }))
        outputSilence (numSamples);
}

void Lv2Plugin::outputSilence (uint32_t numSamples) noexcept
{
    for (auto port : { Lv2Ports::audioOutLeft, Lv2Ports::audioOutRight })
        if (auto* out = ports[port])
            std::fill_n (out, numSamples, 0.0f);
}

void Lv2Plugin::processInPieces (uint32_t numSamples)
{
    // Read once, so that all pieces of a block go the same way. An unconnected port counts as
    // enabled.
    const bool bypassed = ports[Lv2Ports::enabled] != nullptr && *ports[Lv2Ports::enabled] < 0.5f;
    const std::array<float*, 2> inputs { ports[Lv2Ports::audioInLeft], ports[Lv2Ports::audioInRight] };
    const std::array<float*, 2> outputs { ports[Lv2Ports::audioOutLeft], ports[Lv2Ports::audioOutRight] };

    for (uint32_t start = 0; start < numSamples;)
    {
        // With a scratch of 4096, a block of 10000 samples runs as 4096, 4096 and 1808. A block of
        // zero samples skips the loop.
        const auto length = static_cast<int> (juce::jmin (numSamples - start, static_cast<uint32_t> (scratch.getNumSamples())));
        // Refers to the scratch memory under a shorter length, without copying it.
        juce::AudioBuffer<float> block (scratch.getArrayOfWritePointers(), 2, length);

        // Through the scratch pair: a host may hand the same buffer in and out.
        for (int ch = 0; ch < 2; ++ch)
        {
            if (inputs[static_cast<size_t> (ch)] != nullptr)
                block.copyFrom (ch, 0, inputs[static_cast<size_t> (ch)] + start, length);
            else
                block.clear (ch, 0, length);
        }

        if (bypassed)
            processor->processBlockBypassed (block, midi);
        else
            processor->processBlock (block, midi);

        // Written once both inputs have been copied, so an output may share its buffer with either
        // channel's input.
        for (int ch = 0; ch < 2; ++ch)
            if (auto* out = outputs[static_cast<size_t> (ch)])
                std::copy_n (block.getReadPointer (ch), length, out + start);

        start += static_cast<uint32_t> (length);
    }
}

LV2_State_Status Lv2Plugin::save (LV2_State_Store_Function store, LV2_State_Handle handle) noexcept
{
    return Lv2Entry::guarded (LV2_STATE_ERR_UNKNOWN, [&] {
        juce::MemoryBlock state;
        processor->getStateInformation (state);
        // JUCE's own base64 form, which begins with the byte count; fromBase64Encoding() in
        // restore() is its counterpart.
        const auto text = state.toBase64Encoding();

        // The size counts the terminating zero, as an LV2 string's does.
        return store (handle, stateKey, text.toRawUTF8(), text.getNumBytesAsUTF8() + 1, stringType,
                      LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
    });
}

LV2_State_Status Lv2Plugin::restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle) noexcept
{
    return Lv2Entry::guarded (LV2_STATE_ERR_UNKNOWN, [&] {
        size_t size = 0;
        uint32_t type = 0, flags = 0;
        const auto* data = retrieve (handle, stateKey, &size, &type, &flags);

        // This return and the next come before anything is changed, so the processor keeps its
        // current state.
        if (data == nullptr)
            return LV2_STATE_ERR_NO_PROPERTY;

        if (type != stringType)
            return LV2_STATE_ERR_BAD_TYPE;

        const auto* text = static_cast<const char*> (data);
        juce::MemoryBlock state;
        // strnlen stops at the terminator or at the given size, so text stored without a
        // terminator is not read past its end.
        state.fromBase64Encoding (juce::String::fromUTF8 (text, static_cast<int> (strnlen (text, size))));
        processor->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
        // Comes after the state is set. If a port has not moved and still holds its parameter's
        // default, the bridge then leaves the restored value standing instead of setting the
        // default over it.
        bridge->restoredFromState();
        return LV2_STATE_SUCCESS;
    });
}

//==============================================================================
namespace
{
    Lv2Plugin* asPlugin (LV2_Handle handle) { return static_cast<Lv2Plugin*> (handle); }

    // In both functions h is the plug-in instance, while handle belongs to the host and goes back
    // to it with each store or retrieve call.
    const LV2_State_Interface stateInterface {
        [] (LV2_Handle h, LV2_State_Store_Function store, LV2_State_Handle handle, uint32_t, const LV2_Feature* const*) {
            return asPlugin (h)->save (store, handle);
        },
        [] (LV2_Handle h, LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle, uint32_t, const LV2_Feature* const*) {
            return asPlugin (h)->restore (retrieve, handle);
        }
    };

    LV2_Handle instantiate (double sampleRate, const LV2_Feature* const* features)
    {
        const auto* map = static_cast<const LV2_URID_Map*> (Lv2Entry::featureData (features, LV2_URID__map));

        // Without the map no URID can be had, so the feature is required; the options may be
        // missing. The comparison is written so that a NaN rate is refused too.
        if (map == nullptr || ! (sampleRate > 0.0))
            return nullptr;

        const auto* options = static_cast<const LV2_Options_Option*> (Lv2Entry::featureData (features, LV2_OPTIONS__options));
        // The host owns the instance through its handle until the descriptor's cleanup function
        // deletes it.
        return new Lv2Plugin (sampleRate, maxBlockSizeFrom (options, *map), *map);
    }
}

const LV2_Descriptor Lv2Plugin::descriptor {
    Lv2Ports::pluginUri,
    [] (const LV2_Descriptor*, double sampleRate, const char*, const LV2_Feature* const* features) -> LV2_Handle {
        // A constructor that throws gives a null handle, which tells the host that instantiation
        // failed.
        return Lv2Entry::guarded (LV2_Handle {}, [&] { return instantiate (sampleRate, features); });
    },
    [] (LV2_Handle h, uint32_t port, void* data) { asPlugin (h)->connect (port, data); },
    [] (LV2_Handle h) { asPlugin (h)->activate(); },
    [] (LV2_Handle h, uint32_t numSamples) { asPlugin (h)->run (numSamples); },
    [] (LV2_Handle h) { asPlugin (h)->deactivate(); },
    [] (LV2_Handle h) { Lv2Entry::guarded ([h] { delete asPlugin (h); }); },
    [] (const char* uri) -> const void* {
        return uri != nullptr && std::strcmp (uri, LV2_STATE__interface) == 0 ? &stateInterface : nullptr;
    }
};

} // namespace orvant

// Hosts count the index up until they get nullptr, so this library offers one plug-in.
LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    return index == 0 ? &orvant::Lv2Plugin::descriptor : nullptr;
}
