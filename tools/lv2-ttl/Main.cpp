// Writes the LV2 bundle's description (manifest.ttl, dsp.ttl, ui.ttl) from the processor's own
// parameters and the port table, so that the ports a host reads and the parameters the plug-in
// runs cannot drift apart. Run by the build after linking the LV2 binary.
// Usage: orvant-lv2-ttl BUNDLE_DIR BINARY_NAME
#include "core/PluginProcessor.h"
#include "formats/lv2/Lv2Ports.h"

#include <cstdio>

using namespace orvant;

namespace
{
    // Turtle prefixes hold only for the document that declares them, so each of the four
    // generators starts its text with this block. A new prefix used in any of them must be
    // declared here.
    const char* const prefixes =
        "@prefix doap:  <http://usefulinc.com/ns/doap#> .\n"
        "@prefix foaf:  <http://xmlns.com/foaf/0.1/> .\n"
        "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
        "@prefix bufs:  <http://lv2plug.in/ns/ext/buf-size#> .\n"
        "@prefix opts:  <http://lv2plug.in/ns/ext/options#> .\n"
        "@prefix pg:    <http://lv2plug.in/ns/ext/port-groups#> .\n"
        "@prefix pprop: <http://lv2plug.in/ns/ext/port-props#> .\n"
        "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
        "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
        "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
        "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
        "@prefix ui:    <http://lv2plug.in/ns/extensions/ui#> .\n"
        "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
        "@prefix urid:  <http://lv2plug.in/ns/ext/urid#> .\n\n";

    // The ports refer to these groups by URI and dspTtl defines them, so both sides take the text
    // from here.
    constexpr const char* inputGroupUri = "urn:zantori-audio:orvant:input";
    constexpr const char* outputGroupUri = "urn:zantori-audio:orvant:output";

    // Adds the angle brackets and escapes nothing, so the text must already be a valid URI.
    juce::String uri (const char* text) { return "<" + juce::String (text) + ">"; }
    // Backslashes are doubled first. In the other order, the backslash put before a quote would
    // itself be doubled and the quote would end the string early.
    juce::String quoted (const juce::String& text) { return "\"" + text.replace ("\\", "\\\\").replace ("\"", "\\\"") + "\""; }

    /** A number as Turtle reads it: a decimal, so that hosts take it as a float. */
    juce::String number (float value)
    {
        // The decimal point stops the trimming, so zeros of the whole part survive: 20 goes from
        // "20.000000" to "20." and then "20.0", while 0.5 becomes "0.5". Anything finer than six
        // decimals is rounded away.
        auto text = juce::String (value, 6).trimCharactersAtEnd ("0");
        return text.endsWithChar ('.') ? text + "0" : text;
    }

    // Describes one of the four audio ports. Direction and side come from the index alone, which
    // relies on both inputs being numbered before the outputs.
    juce::String audioPort (uint32_t index)
    {
        const bool input = index <= Lv2Ports::audioInRight;
        const bool left = index == Lv2Ports::audioInLeft || index == Lv2Ports::audioOutLeft;
        juce::String port;
        port << "\t[\n"
             << "\t\ta lv2:" << (input ? "InputPort" : "OutputPort") << ", lv2:AudioPort ;\n"
             << "\t\tlv2:index " << static_cast<int> (index) << " ;\n"
             << "\t\tlv2:symbol " << quoted (Lv2Ports::audioSymbols[index]) << " ;\n"
             << "\t\tlv2:name " << quoted (juce::String (input ? "Audio In " : "Audio Out ") + (left ? "1" : "2")) << " ;\n"
             << "\t\tpg:group " << uri (input ? inputGroupUri : outputGroupUri) << " ;\n"
             << "\t\tlv2:designation pg:" << (left ? "left" : "right") << " ;\n"
             << "\t]";
        return port;
    }

    // Describes a parameter as a control port in the parameter's own units, not the 0 to 1 scale
    // JUCE uses inside. The default is therefore converted: on a linear range of 0 to 10, a
    // normalised default of 0.25 is written as 2.5.
    juce::String parameterPort (uint32_t index, juce::RangedAudioParameter& parameter)
    {
        const auto& range = parameter.getNormalisableRange();
        juce::String port;
        // The maximum is left without a semicolon, because each optional part below begins with
        // its own.
        port << "\t[\n"
             << "\t\ta lv2:InputPort, lv2:ControlPort ;\n"
             << "\t\tlv2:index " << static_cast<int> (index) << " ;\n"
             << "\t\tlv2:symbol " << quoted (Lv2Ports::parameterId (index)) << " ;\n"
             << "\t\tlv2:name " << quoted (parameter.getName (1024)) << " ;\n"
             << "\t\tlv2:default " << number (range.convertFrom0to1 (parameter.getDefaultValue())) << " ;\n"
             << "\t\tlv2:minimum " << number (range.start) << " ;\n"
             << "\t\tlv2:maximum " << number (range.end);

        if (parameter.isDiscrete())
        {
            // Each choice with the value a host sends for it, labelled as the plug-in names it.
            port << " ;\n\t\tlv2:portProperty lv2:integer, lv2:enumeration ;\n\t\tlv2:scalePoint ";
            // The steps are spread evenly over 0 to 1 with both ends included: three steps give 0,
            // 0.5 and 1, which a range of 0 to 2 turns into 0.0, 1.0 and 2.0. The division needs
            // at least two steps.
            const int steps = parameter.getNumSteps();

            for (int i = 0; i < steps; ++i)
            {
                const float normalised = static_cast<float> (i) / static_cast<float> (steps - 1);
                port << (i > 0 ? ", " : "") << "[ rdfs:label " << quoted (parameter.getText (normalised, 1024))
                     << " ; rdf:value " << number (range.convertFrom0to1 (normalised)) << " ]";
            }
        }

        // A parameter with an empty label gets no unit. The render text is a printf format for the
        // host to fill in: with the label "s", a value of 2.5 shows as "2.50 s".
        if (const auto label = parameter.getLabel(); label.isNotEmpty())
            port << " ;\n\t\tunits:unit [ a units:Unit ; rdfs:label " << quoted (label) << " ; units:symbol " << quoted (label)
                 << " ; units:render " << quoted ("%.2f " + label) << " ]";

        // Ends whichever statement came last; Turtle accepts a semicolon before the closing
        // bracket.
        port << " ;\n\t]";
        return port;
    }

    // Describes an on/off port that the host drives itself and that has no plug-in parameter
    // behind it. The host may leave it unconnected, so the default tells which state then applies.
    // The designation is inserted unquoted and must be a prefixed name such as lv2:enabled.
    juce::String hostPort (uint32_t index, const char* symbol, const char* name, const char* designation, float defaultValue)
    {
        juce::String port;
        port << "\t[\n"
             << "\t\ta lv2:InputPort, lv2:ControlPort ;\n"
             << "\t\tlv2:index " << static_cast<int> (index) << " ;\n"
             << "\t\tlv2:symbol " << quoted (symbol) << " ;\n"
             << "\t\tlv2:name " << quoted (name) << " ;\n"
             << "\t\tlv2:designation " << designation << " ;\n"
             << "\t\tlv2:default " << number (defaultValue) << " ; lv2:minimum 0.0 ; lv2:maximum 1.0 ;\n"
             << "\t\tlv2:portProperty lv2:toggled, lv2:connectionOptional, pprop:notOnGUI ;\n"
             << "\t]";
        return port;
    }

    // Builds the plug-in's full description: the two port groups, then the plug-in with its ports
    // in index order. The version code is packed a byte per part, so 0x010203 gives minor version
    // 2 and micro version 3.
    juce::String dspTtl (ORVANTAudioProcessor& processor)
    {
        juce::StringArray ports;

        for (uint32_t i = Lv2Ports::audioInLeft; i <= Lv2Ports::audioOutRight; ++i)
            ports.add (audioPort (i));

        // Parameters fill the indices from firstParameter up to, but not including, enabled. LV2
        // wants port indices without gaps, so a new parameter has to move the two host ports
        // along. Each ID must exist in the processor, as getParameter returns null for an unknown
        // one.
        for (uint32_t i = Lv2Ports::firstParameter; i < Lv2Ports::enabled; ++i)
            ports.add (parameterPort (i, *processor.getAPVTS().getParameter (Lv2Ports::parameterId (i))));

        ports.add (hostPort (Lv2Ports::enabled, "enabled", "Enabled", "lv2:enabled", 1.0f));
        ports.add (hostPort (Lv2Ports::freeWheeling, "freeWheeling", "Free Wheeling", "lv2:freeWheeling", 0.0f));

        // The plug-in's version, as hosts compare them: its minor and micro numbers.
        constexpr int minorVersion = (JucePlugin_VersionCode >> 8) & 0xff, microVersion = JucePlugin_VersionCode & 0xff;

        juce::String ttl (prefixes);
        // One subject's statements are chained with semicolons and end at the full stop. The ports
        // are a comma-separated list under a single lv2:port, hence the joining with commas.
        ttl << uri (inputGroupUri) << " a pg:InputGroup, pg:StereoGroup ; lv2:symbol \"input\" ; rdfs:label \"Input\" .\n"
            << uri (outputGroupUri) << " a pg:OutputGroup, pg:StereoGroup ; lv2:symbol \"output\" ; rdfs:label \"Output\" .\n\n"
            << uri (Lv2Ports::pluginUri) << "\n"
            << "\ta lv2:Plugin, lv2:ReverbPlugin ;\n"
            << "\tdoap:name " << quoted (JucePlugin_Name) << " ;\n"
            << "\tdoap:license <http://usefulinc.com/doap/licenses/gpl> ;\n"
            << "\tdoap:maintainer [ a foaf:Person ; foaf:name " << quoted (JucePlugin_Manufacturer)
            << " ; foaf:homepage <" JucePlugin_ManufacturerWebsite "> ] ;\n"
            << "\tlv2:minorVersion " << minorVersion << " ;\n\tlv2:microVersion " << microVersion << " ;\n"
            << "\tlv2:requiredFeature urid:map ;\n"
            << "\tlv2:optionalFeature lv2:hardRTCapable, opts:options, bufs:boundedBlockLength ;\n"
            << "\topts:supportedOption bufs:maxBlockLength ;\n"
            << "\tlv2:extensionData state:interface ;\n"
            << "\tui:ui " << uri (Lv2Ports::uiUri) << " ;\n"
            << "\tpg:mainInput " << uri (inputGroupUri) << " ;\n\tpg:mainOutput " << uri (outputGroupUri) << " ;\n"
            << "\tlv2:port\n"
            << ports.joinIntoString (" ,\n") << " .\n";
        return ttl;
    }

    juce::String uiTtl()
    {
        juce::String ttl (prefixes);
        // Instance access hands the UI a pointer to the running plug-in, so a host must keep both
        // in one process. It is written as a full URI because the prefixes above do not cover it.
        ttl << uri (Lv2Ports::uiUri) << "\n"
            << "\tlv2:requiredFeature ui:idleInterface, ui:parent, <http://lv2plug.in/ns/ext/instance-access> ;\n"
            << "\tlv2:optionalFeature ui:resize, ui:noUserResize, ui:touch ;\n"
            << "\tlv2:extensionData ui:idleInterface .\n";
        return ttl;
    }

    // Builds the index a host reads first: it names the plug-in, its UI and the presets, and
    // points to the files holding the details. Plug-in and UI share one binary, whose name is
    // taken relative to the bundle and inserted unescaped.
    juce::String manifestTtl (const juce::String& binary)
    {
        juce::String ttl (prefixes);
        ttl << uri (Lv2Ports::pluginUri) << "\n\ta lv2:Plugin ;\n\tlv2:binary <" << binary << "> ;\n\trdfs:seeAlso <dsp.ttl> .\n\n"
            << uri (Lv2Ports::uiUri) << "\n\ta ui:X11UI ;\n\tlv2:binary <" << binary << "> ;\n\trdfs:seeAlso <ui.ttl> .\n";

        // These URIs must match the ones presetsTtl describes; both loops get them from presetUri
        // with the same index.
        for (int i = 0; i < Presets::count; ++i)
            ttl << "\n"
                << uri (Lv2Ports::presetUri (i).c_str()) << "\n\ta pset:Preset ;\n\tlv2:appliesTo "
                << uri (Lv2Ports::pluginUri) << " ;\n\trdfs:seeAlso <presets.ttl> .\n";

        return ttl;
    }

    /** The factory presets, each with its six port values, named as the VST3's programs are. */
    juce::String presetsTtl (ORVANTAudioProcessor& processor)
    {
        juce::String ttl (prefixes);

        for (int index = 0; index < Presets::count; ++index)
        {
            const auto& preset = Presets::factory[static_cast<size_t> (index)];
            // Values are paired with ports by position only, so this order must follow the
            // parameter ports from firstParameter on. A swap would still compile and load wrong
            // settings. The numbers are written unconverted, so they must be in the ports' own
            // units.
            const std::array<float, Lv2Ports::numParameters> values {
                static_cast<float> (preset.style), preset.depth, preset.hue, preset.expanse, preset.mix, preset.infernoDrive
            };
            juce::StringArray ports;

            for (uint32_t i = 0; i < Lv2Ports::numParameters; ++i)
                ports.add ("\t\t[ lv2:symbol " + quoted (Lv2Ports::parameterId (Lv2Ports::firstParameter + i))
                           + " ; pset:value " + number (values[i]) + " ]");

            // The label comes from the processor and the values from the factory table, so both
            // must list the presets in the same order.
            ttl << "\n"
                << uri (Lv2Ports::presetUri (index).c_str()) << "\n\ta pset:Preset ;\n\tlv2:appliesTo "
                << uri (Lv2Ports::pluginUri) << " ;\n\trdfs:label " << quoted (processor.getProgramName (index)) << " ;\n"
                << "\tlv2:port\n"
                << ports.joinIntoString (" ,\n") << " .\n";
        }

        return ttl;
    }
}

int main (int argc, char* argv[])
{
    if (argc != 3)
    {
        std::fprintf (stderr, "usage: orvant-lv2-ttl BUNDLE_DIR BINARY_NAME\n");
        return 2;
    }

    // Declared before the processor so that JUCE is running when the processor is built and is
    // shut down only after it is destroyed.
    const juce::ScopedJuceInitialiser_GUI juce;
    const juce::File bundle (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    ORVANTAudioProcessor processor;

    const auto write = [&bundle] (const char* name, const juce::String& text) {
        if (! bundle.getChildFile (name).replaceWithText (text))
        {
            std::fprintf (stderr, "orvant-lv2-ttl: cannot write %s\n", bundle.getChildFile (name).getFullPathName().toRawUTF8());
            return false;
        }
        return true;
    };

    // The first failure skips the remaining files and gives exit code 1. A bundle folder that
    // already exists counts as success, so the tool can run again over an earlier result.
    const bool written = bundle.createDirectory()
        && write ("manifest.ttl", manifestTtl (argv[2]))
        && write ("presets.ttl", presetsTtl (processor))
        && write ("dsp.ttl", dspTtl (processor))
        && write ("ui.ttl", uiTtl());
    return written ? 0 : 1;
}
