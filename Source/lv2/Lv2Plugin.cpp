/*
 * Puts the audio processor behind LV2's C interface: a static descriptor forwards the host's calls
 * to one Lv2Plugin per instance. The host connects port pointers, and each run then sets the
 * parameters whose ports changed and processes the audio through a scratch buffer. State travels
 * as Base64 text under one key. A restore raises a flag that the next block consumes, so that
 * ports first seen at their defaults don't overwrite the restored values.
 */
#include "Lv2Plugin.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>

#include <cstring>

namespace orvant
{

namespace
{
    constexpr int fallbackMaxBlockSize = 4096;   // for a host that names no bound
    constexpr float notSeenYet = std::numeric_limits<float>::quiet_NaN();

    // Null means either that the feature is absent or that it came without data, so callers test
    // one case. The list ends at a null entry and may itself be null.
    const void* featureData (const LV2_Feature* const* features, const char* uri)
    {
        for (auto* const* f = features; f != nullptr && *f != nullptr; ++f)
            if (std::strcmp ((*f)->URI, uri) == 0)
                return (*f)->data;

        return nullptr;
    }

    /** The largest block the host will run, from its options. */
    int maxBlockSizeFrom (const LV2_Options_Option* options, const LV2_URID_Map& map)
    {
        const auto maxBlockLength = map.map (map.handle, LV2_BUF_SIZE__maxBlockLength);
        const auto intType = map.map (map.handle, LV2_ATOM__Int);

        // An option counts only if key, type and size all match; a key of 0 ends the list. A bound
        // below 1 is raised to 1, because processInPieces advances by the scratch length and would
        // never finish with an empty one.
        for (auto* o = options; o != nullptr && o->key != 0; ++o)
            if (o->key == maxBlockLength && o->type == intType && o->size == sizeof (int32_t) && o->value != nullptr)
                return juce::jmax (1, *static_cast<const int32_t*> (o->value));

        return fallbackMaxBlockSize;
    }

    /** The processor, knowing itself loaded as an LV2 plug-in, as JUCE's wrappers make it. */
    std::unique_ptr<ORVANTAudioProcessor> makeProcessor()
    {
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_LV2;
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_LV2);
        auto processor = std::make_unique<ORVANTAudioProcessor>();
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        return processor;
    }

    /** Whether a port holds its parameter's declared default. */
    bool holdsTheDefault (const juce::RangedAudioParameter& parameter, float value)
    {
        return Lv2Plugin::sameValue (parameter, value, parameter.convertFrom0to1 (parameter.getDefaultValue()));
    }
}

Lv2Plugin::Lv2Plugin (double sampleRate, int maxBlockSize, const LV2_URID_Map& map)
    : processor (makeProcessor()),
      scratch (2, maxBlockSize),
      stateKey (map.map (map.handle, Lv2Ports::stateKeyUri)),
      stringType (map.map (map.handle, LV2_ATOM__String))
{
    // An ID the processor doesn't know leaves a null here, which takePortValues skips.
    for (uint32_t i = 0; i < Lv2Ports::numParameters; ++i)
        parameters[i] = processor->getAPVTS().getParameter (Lv2Ports::parameterId (Lv2Ports::firstParameter + i));

    // NaN equals nothing, itself included, so the first look at a port always counts as a change.
    seenPortValues.fill (notSeenYet);
    processor->setPlayConfigDetails (2, 2, sampleRate, maxBlockSize);
}

Lv2Plugin::~Lv2Plugin()
{
    // The processor goes on the message thread, where anything posted to it (the announcement
    // client's answers) is handled: never at the same time.
    juce::MessageManager::getInstance()->callFunctionOnMessageThread ([] (void* self) -> void*
    {
        // The call returns only after this has run, so the object is still whole here. The message
        // loop is declared before the processor and therefore outlives it.
        static_cast<Lv2Plugin*> (self)->processor.reset();
        return nullptr;
    }, this);
}

bool Lv2Plugin::sameValue (const juce::RangedAudioParameter& parameter, float a, float b) noexcept
{
    // For a range of 0 to 100 this allows 0.001: 50.0005 counts as 50, 50.002 doesn't.
    constexpr float tolerance = 1.0e-5f;   // of the range
    const auto& range = parameter.getNormalisableRange();
    return std::abs (a - b) <= tolerance * (range.end - range.start);
}

void Lv2Plugin::connect (uint32_t port, void* data) noexcept
{
    // Only the pointer is kept; the value behind it is read during run.
    if (port < Lv2Ports::count)
        ports[port] = static_cast<float*> (data);
}

void Lv2Plugin::activate()
{
    // The rate is the one the constructor stored; the scratch length is the longest piece
    // processInPieces will pass on.
    processor->prepareToPlay (processor->getSampleRate(), scratch.getNumSamples());
}

void Lv2Plugin::deactivate()
{
    processor->releaseResources();
}

void Lv2Plugin::run (uint32_t numSamples)
{
    takePortValues();

    if (auto* freeWheel = ports[Lv2Ports::freeWheeling])
        processor->setNonRealtime (*freeWheel > 0.5f);

    processInPieces (numSamples);
}

void Lv2Plugin::takePortValues()
{
    const bool restored = restoredSinceLastBlock;
    restoredSinceLastBlock = false;

    for (uint32_t i = 0; i < Lv2Ports::numParameters; ++i)
    {
        const auto* port = ports[Lv2Ports::firstParameter + i];
        auto* parameter = parameters[i];

        // A NaN must not reach seenPortValues, where it means that the port hasn't been looked at
        // yet.
        if (port == nullptr || parameter == nullptr || ! std::isfinite (*port))
            continue;

        const float value = *port;
        const bool firstLook = std::isnan (seenPortValues[i]);

        if (value == seenPortValues[i])
            continue;

        // Recorded even if the value is then passed over. With a restored 0.8 and a port at its
        // default 0.5, the first block skips 0.5 and the next finds it unchanged, so 0.8 stands
        // until the port moves. Without the record, the next block would set 0.5, the flag being
        // cleared by then.
        seenPortValues[i] = value;

        // A project saved before the parameters were ports has no value for them, and its host
        // leaves them at their defaults; the state it restored carries the project's values.
        if (firstLook && restored && holdsTheDefault (*parameter, value))
            continue;

        const float normalised = parameter->convertTo0to1 (value);

        if (normalised != parameter->getValue())
            parameter->setValueNotifyingHost (normalised);
    }
}

void Lv2Plugin::processInPieces (uint32_t numSamples)
{
    // The port says enabled, so a low value means bypass, and an unconnected port leaves the
    // processing on. Read once, so that the pieces of one run agree.
    const bool bypassed = ports[Lv2Ports::enabled] != nullptr && *ports[Lv2Ports::enabled] < 0.5f;
    const std::array<float*, 2> inputs { ports[Lv2Ports::audioInLeft], ports[Lv2Ports::audioInRight] };
    const std::array<float*, 2> outputs { ports[Lv2Ports::audioOutLeft], ports[Lv2Ports::audioOutRight] };

    for (uint32_t start = 0; start < numSamples;)
    {
        // With a scratch of 4096, a run of 10000 samples goes as 4096, 4096 and 1808.
        const auto length = static_cast<int> (juce::jmin (numSamples - start, static_cast<uint32_t> (scratch.getNumSamples())));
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

        // Both inputs of this piece are copied by now, so writing one output can't spoil the other
        // channel's input.
        for (int ch = 0; ch < 2; ++ch)
            if (auto* out = outputs[static_cast<size_t> (ch)])
                std::copy_n (block.getReadPointer (ch), length, out + start);

        start += static_cast<uint32_t> (length);
    }
}

LV2_State_Status Lv2Plugin::save (LV2_State_Store_Function store, LV2_State_Handle handle)
{
    juce::MemoryBlock state;
    processor->getStateInformation (state);
    const auto text = state.toBase64Encoding();

    // The size counts the terminating zero as well.
    return store (handle, stateKey, text.toRawUTF8(), text.getNumBytesAsUTF8() + 1, stringType,
                  LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

LV2_State_Status Lv2Plugin::restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle)
{
    size_t size = 0;
    uint32_t type = 0, flags = 0;
    const auto* data = retrieve (handle, stateKey, &size, &type, &flags);

    if (data == nullptr)
        return LV2_STATE_ERR_NO_PROPERTY;

    if (type != stringType)
        return LV2_STATE_ERR_BAD_TYPE;

    juce::MemoryBlock state;
    // Reading stops at the first zero or at the size the host reports, so text without a
    // terminator isn't read past its end.
    state.fromBase64Encoding (juce::String::fromUTF8 (static_cast<const char*> (data), static_cast<int> (strnlen (static_cast<const char*> (data), size))));
    processor->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    restoredSinceLastBlock = true;
    return LV2_STATE_SUCCESS;
}

//==============================================================================
namespace
{
    Lv2Plugin* asPlugin (LV2_Handle handle) { return static_cast<Lv2Plugin*> (handle); }

    const LV2_State_Interface stateInterface {
        [] (LV2_Handle h, LV2_State_Store_Function store, LV2_State_Handle handle, uint32_t, const LV2_Feature* const*)
        {
            return asPlugin (h)->save (store, handle);
        },
        [] (LV2_Handle h, LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle, uint32_t, const LV2_Feature* const*)
        {
            return asPlugin (h)->restore (retrieve, handle);
        }
    };
}

// The handle is the Lv2Plugin itself: the instantiate entry creates it, the host holds it, and the
// cleanup entry deletes it.
const LV2_Descriptor Lv2Plugin::descriptor {
    Lv2Ports::pluginUri,
    [] (const LV2_Descriptor*, double sampleRate, const char*, const LV2_Feature* const* features) -> LV2_Handle
    {
        const auto* map = static_cast<const LV2_URID_Map*> (featureData (features, LV2_URID__map));

        // Without the map neither the state key nor the block size option can be identified, so no
        // instance is made.
        if (map == nullptr)
            return nullptr;

        const auto* options = static_cast<const LV2_Options_Option*> (featureData (features, LV2_OPTIONS__options));
        return new Lv2Plugin (sampleRate, maxBlockSizeFrom (options, *map), *map);
    },
    [] (LV2_Handle h, uint32_t port, void* data) { asPlugin (h)->connect (port, data); },
    [] (LV2_Handle h) { asPlugin (h)->activate(); },
    [] (LV2_Handle h, uint32_t numSamples) { asPlugin (h)->run (numSamples); },
    [] (LV2_Handle h) { asPlugin (h)->deactivate(); },
    [] (LV2_Handle h) { delete asPlugin (h); },
    [] (const char* uri) -> const void*
    {
        return std::strcmp (uri, LV2_STATE__interface) == 0 ? &stateInterface : nullptr;
    }
};

} // namespace orvant

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    return index == 0 ? &orvant::Lv2Plugin::descriptor : nullptr;
}
