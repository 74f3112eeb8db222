#include "core/PluginProcessor.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <map>
#include <set>
#include <vector>

using namespace orvant;

namespace
{
    const juce::String pluginUri { "urn:zantori-audio:orvant" };
    const juce::String rdfsLabel { "<http://www.w3.org/2000/01/rdf-schema#label>" };

    juce::File bundle() { return juce::File (ORVANT_LV2_BUNDLE); }

    juce::String runAndRead (const juce::StringArray& command)
    {
        juce::ChildProcess process;

        if (! process.start (command))
            return {};

        auto output = process.readAllProcessOutput();
        process.waitForProcessToFinish (30000);
        return output;
    }

    /** What Debian's lv2info, a lilv host, reads from the built bundle. The system's bundles come
        after ours, as in a host: they hold the LV2 specifications that name the plug-in classes. */
    juce::String lv2info()
    {
        return runAndRead ({ "env", "LV2_PATH=" + bundle().getParentDirectory().getFullPathName() + ":/usr/lib/lv2",
                             "lv2info", pluginUri });
    }

    struct Triple
    {
        juce::String subject, predicate, object;
    };

    /** Reads one N-Triples term (IRI, blank node or literal with its type) from the front of text. */
    juce::String takeTerm (juce::String& text)
    {
        text = text.trimStart();
        int end = 0;

        if (text.startsWith ("\""))
        {
            end = 1;
            while (end < text.length() && (text[end] != '"' || text[end - 1] == '\\'))
                ++end;
            ++end;
            while (end < text.length() && text[end] != ' ')
                ++end;
        }
        else
        {
            end = juce::jmax (0, text.indexOfChar (' '));
        }

        const auto term = text.substring (0, end);
        text = text.substring (end);
        return term;
    }

    /** The literal's lexical form, without quotes or datatype. */
    juce::String lexical (const juce::String& term)
    {
        return term.fromFirstOccurrenceOf ("\"", false, false).upToLastOccurrenceOf ("\"", false, false);
    }

    /** A file of the bundle as a real Turtle parser (Debian's sordi) reads it. */
    std::vector<Triple> parseTurtle (const juce::String& fileName)
    {
        const auto file = bundle().getChildFile (fileName);
        const auto output = runAndRead ({ "sordi", file.getFullPathName(), "file://" + file.getFullPathName() });

        juce::StringArray lines;
        lines.addLines (output);
        std::vector<Triple> triples;

        for (auto line : lines)
        {
            if (line.trim().isEmpty())
                continue;

            Triple t;
            t.subject = takeTerm (line);
            t.predicate = takeTerm (line);
            t.object = takeTerm (line);
            triples.push_back (t);
        }

        return triples;
    }

    std::vector<juce::String> objectsOf (const std::vector<Triple>& triples, const juce::String& subject,
                                         const juce::String& predicate)
    {
        std::vector<juce::String> result;

        for (const auto& t : triples)
            if (t.subject == subject && t.predicate == predicate)
                result.push_back (t.object);

        return result;
    }

    TEST (Lv2Bundle, LilvFindsThePluginByItsUriWithStereoAudioPorts)
    {
        const auto info = lv2info();

        EXPECT_TRUE (info.startsWith (pluginUri)) << info;
        EXPECT_TRUE (info.contains ("Name:              ORVANT")) << info;
        EXPECT_TRUE (info.contains ("Author:            ZANTORI AUDIO")) << info;

        juce::StringArray lines;
        lines.addLines (info);
        int audioIn = 0, audioOut = 0;

        for (int i = 0; i + 1 < lines.size(); ++i)
        {
            if (! lines[i].contains ("lv2core#AudioPort"))
                continue;

            audioIn += lines[i + 1].contains ("lv2core#InputPort") ? 1 : 0;
            audioOut += lines[i + 1].contains ("lv2core#OutputPort") ? 1 : 0;
        }

        EXPECT_EQ (audioIn, 2);
        EXPECT_EQ (audioOut, 2);
    }

    TEST (Lv2Bundle, HostsFileItWithTheReverbs)
    {
        EXPECT_TRUE (lv2info().contains ("Class:             Reverb Plugin"));
    }

    TEST (Lv2Bundle, AudioPortsAreNotOptional)
    {
        // A host may leave optional ports unconnected; the plug-in's audio ports must always be wired.
        const auto triples = parseTurtle ("dsp.ttl");
        std::set<juce::String> audioPorts, optionalPorts;

        for (const auto& t : triples)
        {
            if (t.object == "<http://lv2plug.in/ns/lv2core#AudioPort>")
                audioPorts.insert (t.subject);
            if (t.object == "<http://lv2plug.in/ns/lv2core#connectionOptional>")
                optionalPorts.insert (t.subject);
        }

        EXPECT_EQ (audioPorts.size(), 4u);
        for (const auto& port : audioPorts)
            EXPECT_EQ (optionalPorts.count (port), 0u) << port;
    }

    TEST (Lv2Bundle, NamesTheMakersPageAndNoWrongMailbox)
    {
        const auto triples = parseTurtle ("dsp.ttl");
        std::vector<juce::String> homepages;

        for (const auto& t : triples)
        {
            EXPECT_NE (t.predicate, "<http://xmlns.com/foaf/0.1/mbox>") << t.object;

            if (t.predicate == "<http://xmlns.com/foaf/0.1/homepage>")
                homepages.push_back (t.object);
        }

        ASSERT_EQ (homepages.size(), 1u);
        EXPECT_EQ (homepages[0], "<" JucePlugin_ManufacturerWebsite ">");
        EXPECT_TRUE (homepages[0].startsWith ("<https://"));
    }

    // The factory presets, listed in the manifest as hosts look for them, and described in presets.ttl
    // under the URIs hosts store in their projects (the first the one earlier builds had), with the
    // names and the six values of the VST3's programs.
    TEST (Lv2Bundle, TheFactoryPresetsAreTheProgramsWithTheirValues)
    {
        const auto manifest = parseTurtle ("manifest.ttl");
        const auto presets = parseTurtle ("presets.ttl");
        ORVANTAudioProcessor processor;
        const juce::String presetClass { "<http://lv2plug.in/ns/ext/presets#Preset>" };

        std::vector<juce::String> listed;
        for (const auto& t : manifest)
            if (t.object == presetClass)
                listed.push_back (t.subject);

        ASSERT_EQ (static_cast<int> (listed.size()), processor.getNumPrograms());
        EXPECT_EQ (listed.front(), "<urn:zantori-audio:orvant:preset1>");

        for (int index = 0; index < processor.getNumPrograms(); ++index)
        {
            const auto subject = "<urn:zantori-audio:orvant:preset" + juce::String (index + 1) + ">";
            SCOPED_TRACE (subject);
            const auto labels = objectsOf (presets, subject, rdfsLabel);
            ASSERT_EQ (labels.size(), 1u);
            EXPECT_EQ (lexical (labels[0]), processor.getProgramName (index));
            EXPECT_EQ (objectsOf (presets, subject, "<http://lv2plug.in/ns/lv2core#port>").size(), 6u);
        }
    }
}
