/*
 * Loads a VST3 or LV2 bundle through JUCE's hosting classes and translates between the plug-in's
 * own state bytes and the wrapping each host format puts around them. For VST3 that wrapping is
 * base64 text in an XML element, for LV2 a quoted base64 literal inside Turtle text. Reading a
 * state unwraps the bytes and restoring one wraps them again; for LV2, restoring also sends the
 * parameter values found in the state to the ports.
 */
#include "HostedPlugin.h"

#include "core/ParamIDs.h"

using namespace orvant;

namespace
{
    constexpr const char* vst3StateTag = "VST3PluginState";
    constexpr const char* vst3ComponentTag = "IComponent";
    constexpr const char* juceVst3PrivateDataMagic = "JUCEPrivateData";
    constexpr const char* lv2StateStringKey = "StateString>";

    /** The URI of the first plug-in that the bundle's manifest declares. */
    juce::String lv2UriFromManifest (const juce::File& bundle)
    {
        // A missing manifest reads as an empty string, so the search ends at once with an empty
        // URI.
        const auto manifest = bundle.getChildFile ("manifest.ttl").loadFileAsString();
        int searchFrom = 0;

        while (true)
        {
            const int open = manifest.indexOfChar (searchFrom, '<');
            if (open < 0)
                return {};

            const int close = manifest.indexOfChar (open, '>');
            if (close < 0)
                return {};

            const auto uri = manifest.substring (open + 1, close);
            const auto following = manifest.substring (close + 1).trimStart();

            // A URI counts when the type statement directly follows it, so prefix declarations and
            // other references are passed over: "<urn:x> a lv2:Plugin" yields urn:x.
            if (following.startsWith ("a lv2:Plugin") || following.startsWith ("a <http://lv2plug.in/ns/lv2core#Plugin>"))
                return uri;

            searchFrom = close + 1;
        }
    }

    /** JUCE's VST3 wrapper appends a private trailer (bypass state) to the component state. */
    juce::MemoryBlock withoutJucePrivateData (const juce::MemoryBlock& componentState)
    {
        const auto magicLength = std::strlen (juceVst3PrivateDataMagic);
        const auto size = componentState.getSize();

        // The 15 characters of the magic and two int64s make 31 bytes, the smallest possible
        // trailer. A shorter block, an empty one included, is returned whole, which also keeps the
        // offsets below from going under zero.
        if (size < magicLength + 2 * sizeof (juce::int64))
            return componentState;

        const auto* bytes = static_cast<const char*> (componentState.getData());

        if (std::memcmp (bytes + size - magicLength, juceVst3PrivateDataMagic, magicLength) != 0)
            return componentState;

        // The trailer is read from its end: the magic comes last, and the eight bytes before it
        // hold the private data's size in little-endian order.
        juce::int64 privateSize = 0;
        std::memcpy (&privateSize, bytes + size - magicLength - sizeof (juce::int64), sizeof (juce::int64));
        privateSize = static_cast<juce::int64> (juce::ByteOrder::swapIfBigEndian (static_cast<juce::uint64> (privateSize)));

        // With 20 private bytes the trailer is 20 + 15 + 16 = 51 bytes, so a 200-byte block keeps
        // its first 149.
        const auto trailer = static_cast<juce::uint64> (privateSize) + magicLength + 2 * sizeof (juce::int64);

        // A negative size, or one larger than the block, would make the subtraction below wrap, so
        // such a block is returned whole.
        if (privateSize < 0 || trailer > size)
            return componentState;

        return juce::MemoryBlock (bytes, size - static_cast<size_t> (trailer));
    }

    /** The quoted literal that follows the StateString key in the LV2 host's Turtle state. */
    juce::Range<int> lv2StateLiteralRange (const juce::String& turtle)
    {
        // The range leaves out both quotes. It is empty when the key or a quote is missing and
        // also when the literal itself is empty; callers treat these cases alike.
        const int key = turtle.indexOf (lv2StateStringKey);
        if (key < 0)
            return {};

        const int open = turtle.indexOfChar (key, '"');
        const int close = open < 0 ? -1 : turtle.indexOfChar (open + 1, '"');

        if (open < 0 || close < 0)
            return {};

        return { open + 1, close };
    }
}

// Members are destroyed in reverse order of declaration, so the plug-in instance goes before the
// format manager that made it.
HostedPlugin::HostedPlugin (std::unique_ptr<juce::AudioPluginFormatManager> manager,
                            std::unique_ptr<juce::AudioPluginInstance> instance, Format format)
    : formats (std::move (manager)), plugin (std::move (instance)), pluginFormat (format)
{
}

std::unique_ptr<HostedPlugin> HostedPlugin::load (const juce::File& bundle, double sampleRate, int blockSize,
                                                  juce::String& errorMessage, const juce::String& lv2Uri)
{
    if (! bundle.exists())
    {
        errorMessage = "plug-in not found: " + bundle.getFullPathName();
        return nullptr;
    }

    const bool isVst3 = bundle.hasFileExtension ("vst3");
    const bool isLv2 = bundle.hasFileExtension ("lv2");

    if (! isVst3 && ! isLv2)
    {
        errorMessage = "not a .vst3 or .lv2 bundle: " + bundle.getFullPathName();
        return nullptr;
    }

    auto manager = std::make_unique<juce::AudioPluginFormatManager>();
    juce::AudioPluginFormat* format = nullptr;
    juce::String identifier = bundle.getFullPathName();

    if (isVst3)
    {
        // The manager takes ownership of the format; the raw pointer stays usable for the scan
        // below because the manager outlives it.
        format = new juce::VST3PluginFormat();
        manager->addFormat (format);
    }
    else
    {
        format = new juce::LV2PluginFormat();
        manager->addFormat (format);

        // JUCE's LV2 host ignores LV2_PATH, so the bundle's own folder is searched explicitly.
        identifier = lv2Uri.isNotEmpty() ? lv2Uri : lv2UriFromManifest (bundle);
        format->searchPathsForPlugins (juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()), false, false);
    }

    juce::OwnedArray<juce::PluginDescription> descriptions;

    // An LV2 manifest that yields no URI leaves the identifier empty, and the empty list then
    // gives the same error as a scan that found nothing.
    if (identifier.isNotEmpty())
        format->findAllTypesForFile (descriptions, identifier);

    if (descriptions.isEmpty())
    {
        errorMessage = "no loadable plug-in in " + bundle.getFullPathName();
        return nullptr;
    }

    juce::String loadError;
    // When a bundle holds several plug-ins, the first description found is the one loaded.
    auto instance = manager->createPluginInstance (*descriptions[0], sampleRate, blockSize, loadError);

    if (instance == nullptr)
    {
        errorMessage = "plug-in not loadable: " + bundle.getFullPathName()
            + (loadError.isNotEmpty() ? " (" + loadError + ")" : juce::String());
        return nullptr;
    }

    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<HostedPlugin> (new HostedPlugin (std::move (manager), std::move (instance),
                                                            isVst3 ? Format::vst3 : Format::lv2));
}

juce::MemoryBlock HostedPlugin::getRawState()
{
    juce::MemoryBlock hostState;
    plugin->getStateInformation (hostState);

    if (pluginFormat == Format::vst3)
    {
        const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), static_cast<int> (hostState.getSize()));
        juce::MemoryBlock component;

        // Without readable XML or a component element the block stays empty, which callers see as
        // no state.
        if (xml != nullptr)
            if (auto* child = xml->getChildByName (vst3ComponentTag))
                component.fromBase64Encoding (child->getAllSubText());

        return withoutJucePrivateData (component);
    }

    const auto turtle = hostState.toString();
    const auto range = lv2StateLiteralRange (turtle);
    juce::MemoryBlock state;

    if (! range.isEmpty())
        state.fromBase64Encoding (turtle.substring (range.getStart(), range.getEnd()));

    return state;
}

bool HostedPlugin::setRawState (const juce::MemoryBlock& state, juce::String& errorMessage)
{
    if (pluginFormat == Format::vst3)
    {
        // The component element is all that is written, without the trailer that getRawState
        // strips. Returning true means the state was handed over, not that the plug-in accepted
        // it.
        juce::XmlElement xml (vst3StateTag);
        xml.createNewChildElement (vst3ComponentTag)->addTextElement (state.toBase64Encoding());

        juce::MemoryBlock hostState;
        juce::AudioProcessor::copyXmlToBinary (xml, hostState);
        plugin->setStateInformation (hostState.getData(), static_cast<int> (hostState.getSize()));
        return true;
    }

    // The LV2 host only takes a whole Turtle state, so the plug-in's current one is
    // taken as the template and its state literal swapped.
    juce::MemoryBlock hostState;
    plugin->getStateInformation (hostState);
    const auto turtle = hostState.toString();
    const auto range = lv2StateLiteralRange (turtle);

    if (range.isEmpty())
    {
        errorMessage = "the LV2 plug-in's state has no state string to replace";
        return false;
    }

    // JUCE's base64 alphabet has no quote, so the new text cannot end the literal early. The size
    // passed on is in UTF-8 bytes rather than characters.
    const auto replaced = turtle.replaceSection (range.getStart(), range.getLength(), state.toBase64Encoding());
    plugin->setStateInformation (replaced.toRawUTF8(), static_cast<int> (replaced.getNumBytesAsUTF8()));
    setPortsFrom (state);
    return true;
}

// Matches each PARAM element to the hosted parameters by id. State that does not parse as JUCE's
// binary XML changes nothing and raises no error, and an id without a matching port is skipped.
void HostedPlugin::setPortsFrom (const juce::MemoryBlock& state)
{
    // The LV2's parameters are ports, which drive the plug-in: a host restoring a project sets them
    // to the project's values along with the plug-in's own state.
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), static_cast<int> (state.getSize()));

    if (xml == nullptr)
        return;

    for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
    {
        const auto id = param->getStringAttribute ("id");
        const auto value = static_cast<float> (param->getDoubleAttribute ("value"));

        for (auto* parameter : plugin->getParameters())
        {
            auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter);

            // JUCE's LV2 host names a control port's parameter "sym:" and the port's symbol.
            if (hosted == nullptr || (hosted->getParameterID() != id && hosted->getParameterID() != "sym:" + id))
                continue;

            // The host's parameter reads a choice by its label and anything else as its number.
            const auto styleIndex = juce::jlimit (0, Styles::count - 1, static_cast<int> (value));
            // The value travels as text because setValueNotifyingHost expects 0 to 1 while the
            // state holds plain values; getValueForText does the conversion. A style value of 2.0
            // is sent as the name in row 2, and the clamp above keeps an out-of-range style inside
            // the table.
            const auto text = id == ParamSpecs::styleId ? juce::String (Styles::row (styleIndex).name) : juce::String (value);
            parameter->setValueNotifyingHost (parameter->getValueForText (text));
        }
    }
}
