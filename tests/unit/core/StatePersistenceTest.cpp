/*
 * Checks the state the processor saves and how it takes one back. Small helpers build the blobs,
 * from a real save through XML text to single bytes, and the tests hand them to
 * setStateInformation and then read the raw parameter values. A blob that is not a valid state
 * must change nothing at all, while inside a valid one each value is judged alone: restored,
 * clamped into range or ignored. The last test damages a real state at random and asks only that
 * the values stay usable.
 */
#include "core/PluginProcessor.h"
#include "support/ProcessorParameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>

using namespace orvant;

namespace
{
    using ProcessorParameters::raw;
    using ProcessorParameters::set;

    using Values = std::map<juce::String, float>;

    // Reads the values in their own units, not normalised to 0..1. Comparing two of these maps is
    // exact, with no float tolerance, and a NaN would never equal itself, so it would show up as a
    // change.
    Values rawValues (ORVANTAudioProcessor& processor)
    {
        Values values;
        for (const auto* id : { "style", "depth", "hue", "expanse", "mix", "infernoDrive" })
            values[id] = processor.getAPVTS().getRawParameterValue (id)->load();
        return values;
    }

    juce::MemoryBlock savedState (ORVANTAudioProcessor& processor)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }

    // The text must be well-formed XML, because parseXML returns null for anything else and the
    // result is dereferenced. Text that has to stay exactly as written goes through rawState
    // instead.
    juce::MemoryBlock stateFromXml (const juce::String& xmlText)
    {
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xmlText), block);
        return block;
    }

    // An ASSERT leaves only this helper, not the test that called it, so a caller that loops has
    // to ask HasFailure itself.
    void expectAllValuesUsable (ORVANTAudioProcessor& processor)
    {
        for (auto* parameter : processor.getParameters())
        {
            const auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
            const float raw = processor.getAPVTS().getRawParameterValue (ranged->paramID)->load();
            ASSERT_TRUE (std::isfinite (raw)) << ranged->paramID;
            EXPECT_GE (raw, ranged->getNormalisableRange().start) << ranged->paramID;
            EXPECT_LE (raw, ranged->getNormalisableRange().end) << ranged->paramID;
        }

        // The style is also checked as the index the processor derives from the raw float, since
        // that must be one of the three styles, 0 to 2.
        const int style = ORVANTAudioProcessor::styleIndexFromRaw (processor.getAPVTS().getRawParameterValue ("style")->load());
        EXPECT_GE (style, 0);
        EXPECT_LE (style, 2);
    }

    TEST (SavedState, IsTheFrameworksBinaryXmlWithSixParams)
    {
        ORVANTAudioProcessor processor;
        const auto block = savedState (processor);
        const auto* bytes = static_cast<const unsigned char*> (block.getData());

        // The blob is a four-byte tag, a little-endian length, the text and one zero byte, so 300
        // bytes of text make 309 in all. This check comes first because the header reads below
        // need those eight bytes.
        ASSERT_GT (block.getSize(), 8u);
        EXPECT_EQ (std::string (reinterpret_cast<const char*> (bytes), 4), "VC2!");

        const auto length = juce::ByteOrder::littleEndianInt (bytes + 4);
        EXPECT_EQ (block.getSize(), 8u + length + 1u);
        EXPECT_EQ (bytes[8 + length], 0);

        const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize()));
        ASSERT_NE (xml, nullptr);
        EXPECT_TRUE (xml->hasTagName ("Parameters"));
        EXPECT_EQ (xml->getNumChildElements(), 6);

        // The values of an untouched processor. The at() lookup below throws for an ID that is not
        // listed, so a renamed parameter fails the test too.
        const Values defaults { { "style", 0.0f }, { "depth", 0.4f }, { "hue", 0.45f },
                                { "expanse", 0.35f }, { "mix", 1.0f }, { "infernoDrive", 7.2f } };

        for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
            EXPECT_FLOAT_EQ (static_cast<float> (param->getDoubleAttribute ("value")),
                             defaults.at (param->getStringAttribute ("id")));
    }

    TEST (SavedState, RoundTripsEveryValue)
    {
        ORVANTAudioProcessor source;
        // Every value differs from its default, for example mix 0.37 against 1, so a value that
        // was not restored cannot match by chance. The comparison uses the source's raw values,
        // which makes any snapping to steps harmless.
        set (source, "style", 2.0f);
        set (source, "depth", 0.83f);
        set (source, "hue", 0.17f);
        set (source, "expanse", 0.91f);
        set (source, "mix", 0.37f);
        set (source, "infernoDrive", 3.45f);
        const auto block = savedState (source);

        ORVANTAudioProcessor restored;
        restored.setStateInformation (block.getData(), static_cast<int> (block.getSize()));

        EXPECT_EQ (rawValues (restored), rawValues (source));
    }

    struct RejectedCase
    {
        const char* name;
        juce::MemoryBlock block;
    };

    void PrintTo (const RejectedCase& c, std::ostream* os) { *os << c.name; }

    class RejectedState : public ::testing::TestWithParam<RejectedCase> {};

    TEST_P (RejectedState, ChangesNothing)
    {
        ORVANTAudioProcessor processor;
        // 0.8 is neither hue's default of 0.45 nor the 0.1 that several blobs carry, so both a
        // reset to defaults and a partial restore would be noticed.
        set (processor, "hue", 0.8f);
        const auto before = rawValues (processor);

        const auto& block = GetParam().block;
        processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));

        EXPECT_EQ (rawValues (processor), before);
    }

    // Takes ints so that a list can mix characters with values such as 0xf0, which need not fit a
    // signed char; each one is stored as a single byte.
    juce::MemoryBlock bytes (std::initializer_list<int> values)
    {
        juce::MemoryBlock block;
        for (auto v : values)
        {
            const auto byte = static_cast<char> (v);
            block.append (&byte, 1);
        }
        return block;
    }

    /** A state blob around XML text exactly as given, without parsing it first. */
    juce::MemoryBlock rawState (const char* xmlText)
    {
        juce::MemoryBlock block;
        juce::MemoryOutputStream out (block, false);
        // Written in little-endian order, 0x21324356 gives the bytes 56 43 32 21, which are the
        // characters VC2! that a saved state starts with.
        out.writeInt (0x21324356);
        out.writeInt (static_cast<int> (std::strlen (xmlText)));
        out.write (xmlText, std::strlen (xmlText));
        out.writeByte (0);
        return block;
    }

    /** An input the state fuzzer found, kept in its corpus. */
    juce::MemoryBlock fuzzerFinding (const char* name)
    {
        juce::MemoryBlock block;
        // Read from the project's folder when the tests run, so a corpus file has to keep the name
        // used in the list below.
        juce::File (ORVANT_PROJECT_ROOT).getChildFile ("tests/fuzz/corpus").getChildFile (name).loadFileAsData (block);
        return block;
    }

    juce::MemoryBlock withWrongMagic()
    {
        // Everything but the first byte is a valid state with hue 0.1, so only the check of the
        // tag can turn it down.
        auto block = stateFromXml (R"(<Parameters><PARAM id="hue" value="0.1"/></Parameters>)");
        static_cast<char*> (block.getData())[0] = 'X';
        return block;
    }

    // The hand-made blobs each break one thing. The eight bytes are a header that announces four
    // bytes and has none; the zero length is followed by text all the same. The length of 5
    // matches hello, so that one fails as XML and not on its size. The broken UTF-8 has 11
    // characters plus 0xf0, 12 in all as announced, and 0xf0 opens a four-byte character whose
    // other three bytes are absent.
    INSTANTIATE_TEST_SUITE_P (Blobs, RejectedState, ::testing::Values (
        RejectedCase { "empty", {} },
        RejectedCase { "eightBytes", bytes ({ 'V', 'C', '2', '!', 4, 0, 0, 0 }) },
        RejectedCase { "zeroLength", bytes ({ 'V', 'C', '2', '!', 0, 0, 0, 0, '<', 'a', '/', '>' }) },
        RejectedCase { "wrongMagic", withWrongMagic() },
        RejectedCase { "otherRootTag", stateFromXml (R"(<OtherPlugin><PARAM id="hue" value="0.1"/></OtherPlugin>)") },
        RejectedCase { "notXml", bytes ({ 'V', 'C', '2', '!', 5, 0, 0, 0, 'h', 'e', 'l', 'l', 'o' }) },
        RejectedCase { "brokenUtf8AtTheEnd", bytes ({ 'V', 'C', '2', '!', 12, 0, 0, 0, '<', 'P', 'a', 'r', 'a', 'm', 'e', 't', 'e', 'r', 's', 0xf0 }) },
        // Found by the state fuzzer under JUCE 8, whose own check lets lead bytes without their
        // continuations through: its parser then read past the buffer, reading the header.
        RejectedCase { "leadBytesWithoutContinuationsInTheHeader", fuzzerFinding ("lead-bytes-in-the-header-found-under-juce-8.state") },
        // JUCE 7's XML parser never returns from this one (found by the state fuzzer).
        RejectedCase { "processingInstructionInTheContent",
                       rawState (R"(<?xml version="1.0"?> <Parameters><?xml version="1.0"?> id="hue"/><PARAM id="hue" value="0.1"/></Parameters>)") }),
        [] (const auto& testInfo) { return std::string (testInfo.param.name); });

    TEST (RestoredState, NonFiniteAndUnparseableValuesKeepTheCurrentValue)
    {
        ORVANTAudioProcessor processor;
        // Moved away from its default, so that keeping the current value can be told from falling
        // back to the default.
        set (processor, "hue", 0.8f);

        // The over-long exponent overflowed JUCE's parser (found by the state fuzzer); a long
        // run of leading zeros in an exponent is still an ordinary number.
        const auto block = stateFromXml (R"(<Parameters>
            <PARAM id="hue" value="nan"/><PARAM id="mix" value="inf"/>
            <PARAM id="expanse" value="1e999"/><PARAM id="depth" value="0.3"/>
            <PARAM id="infernoDrive" value="01e-45999761581421"/><PARAM id="style" value="2e+00000000000"/></Parameters>)");
        processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));

        // 1e999 is beyond a double's range and counts as non-finite, and 2e+00000000000 is simply
        // 2. Depth and style come from the same state as the ignored values, so one bad value must
        // not stop the others from being restored.
        const auto values = rawValues (processor);
        EXPECT_FLOAT_EQ (values.at ("hue"), 0.8f);
        EXPECT_FLOAT_EQ (values.at ("mix"), 1.0f);
        EXPECT_FLOAT_EQ (values.at ("expanse"), 0.35f);
        EXPECT_FLOAT_EQ (values.at ("depth"), 0.3f);
        EXPECT_FLOAT_EQ (values.at ("infernoDrive"), 7.2f);
        EXPECT_FLOAT_EQ (values.at ("style"), 2.0f);
    }

    TEST (RestoredState, OutOfRangeValuesAreClampedIntoRange)
    {
        ORVANTAudioProcessor processor;
        const auto block = stateFromXml (R"(<Parameters>
            <PARAM id="style" value="7"/><PARAM id="depth" value="-3"/>
            <PARAM id="infernoDrive" value="1e30"/><PARAM id="mix" value="2.5"/></Parameters>)");
        processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));

        // Finite values go to the nearest end of the range instead of being ignored: style 7
        // becomes 2, depth -3 becomes 0, and a drive of 1e30 becomes 10.
        const auto values = rawValues (processor);
        EXPECT_FLOAT_EQ (values.at ("style"), 2.0f);
        EXPECT_FLOAT_EQ (values.at ("depth"), 0.0f);
        EXPECT_FLOAT_EQ (values.at ("infernoDrive"), 10.0f);
        EXPECT_FLOAT_EQ (values.at ("mix"), 1.0f);
    }

    TEST (RestoredState, APartialStateRestoresWhatItHolds)
    {
        ORVANTAudioProcessor processor;
        const auto block = stateFromXml (R"(<Parameters><PARAM id="hue" value="0.2"/></Parameters>)");
        processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));

        EXPECT_FLOAT_EQ (rawValues (processor).at ("hue"), 0.2f);
        // The five parameters that the state leaves out only have to be usable; this test does not
        // fix which value they take.
        expectAllValuesUsable (processor);
    }

    TEST (RestoredState, FuzzedBytesNeverLeaveAnUnusableValue)
    {
        ORVANTAudioProcessor source;
        const auto valid = savedState (source);
        // The seed is fixed, so each run makes the same 2000 blobs. The generator carries on from
        // trial to trial, so repeating a later trial means running those before it.
        juce::Random random (20261212);

        for (int trial = 0; trial < 2000; ++trial)
        {
            auto mutated = valid;
            auto* data = static_cast<char*> (mutated.getData());
            // 1 to 8 bytes are overwritten. Positions may repeat and a new byte may equal the old
            // one, so now and then a blob stays valid.
            const int flips = 1 + random.nextInt (8);

            for (int f = 0; f < flips; ++f)
                data[random.nextInt (static_cast<int> (mutated.getSize()))] = static_cast<char> (random.nextInt (256));

            // About half of the blobs are also cut to a length from 0 up to and including the full
            // size, hence the + 1.
            if (random.nextBool())
                mutated.setSize (static_cast<size_t> (random.nextInt (static_cast<int> (mutated.getSize()) + 1)));

            ORVANTAudioProcessor processor;
            processor.setStateInformation (mutated.getData(), static_cast<int> (mutated.getSize()));
            expectAllValuesUsable (processor);

            // Stops at the first bad trial and names it, instead of letting the loop go on after
            // the helper has failed.
            if (HasFailure())
                FAIL() << "trial " << trial;
        }
    }
}
