/*
 * Pins down what a host sees of the processor's parameters: their ids, order, ranges, defaults and
 * display texts. Two tables drive parameterised tests, one for the static properties and one for
 * the text at the edges of each wording, while single tests cover the order, the choice names, the
 * skewed drive range and text conversion. Each test reads a newly built processor that is never
 * prepared for playback, so these properties must hold from construction on.
 */
#include "core/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace orvant;

namespace
{
    // One expected row. The range, step and default are in the parameter's own units, not in the 0
    // to 1 form a host uses.
    struct ParameterCase
    {
        const char* name;
        const char* id;
        const char* displayName;
        float minimum, maximum, step, defaultValue;
        const char* label;
    };

    // GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
    // ParameterCase. Failures then show the case name instead of raw bytes.
    void PrintTo (const ParameterCase& c, std::ostream* os) { *os << c.name; }

    class ParameterTable : public ::testing::TestWithParam<ParameterCase>
    {
    protected:
        // GoogleTest builds a new fixture for each case, so no case sees values left by another.
        ORVANTAudioProcessor processor;
    };

    TEST_P (ParameterTable, HasRangeStepDefaultAndLabel)
    {
        const auto& expected = GetParam();
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (processor.getAPVTS().getParameter (expected.id));
        ASSERT_NE (parameter, nullptr);

        EXPECT_EQ (parameter->getName (100), expected.displayName);
        EXPECT_EQ (parameter->getLabel(), expected.label);

        const auto& range = parameter->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, expected.minimum);
        EXPECT_FLOAT_EQ (range.end, expected.maximum);
        EXPECT_FLOAT_EQ (range.interval, expected.step);
        // getDefaultValue() is normalised, so it goes back through the range before it is compared
        // with the table. For the skewed drive, that turns about 0.83 into 7.2.
        EXPECT_FLOAT_EQ (parameter->convertFrom0to1 (parameter->getDefaultValue()), expected.defaultValue);
        EXPECT_EQ (parameter->getCategory(), juce::AudioProcessorParameter::genericParameter);
        EXPECT_EQ (parameter->getVersionHint(), 0);
    }

    // The name field becomes part of the test name, so it must be unique in the table and hold
    // only letters, digits and underscores.
    INSTANTIATE_TEST_SUITE_P (AllParameters, ParameterTable, ::testing::Values (
        ParameterCase { "style", "style", "Style", 0.0f, 2.0f, 1.0f, 0.0f, "" },
        ParameterCase { "depth", "depth", "Immerse", 0.0f, 1.0f, 0.01f, 0.4f, "" },
        ParameterCase { "hue", "hue", "Hue", 0.0f, 1.0f, 0.01f, 0.45f, "" },
        ParameterCase { "expanse", "expanse", "Expanse", 0.0f, 1.0f, 0.01f, 0.35f, "" },
        ParameterCase { "mix", "mix", "Mix", 0.0f, 1.0f, 0.01f, 1.0f, "" },
        ParameterCase { "infernoDrive", "infernoDrive", "Inferno Drive", 1.0f, 10.0f, 0.05f, 7.2f, "x" }),
        [] (const auto& testInfo) { return std::string (testInfo.param.name); });

    TEST (ParameterOrder, HostSeesTheSixParametersInTableOrder)
    {
        ORVANTAudioProcessor processor;
        const auto& parameters = processor.getParameters();
        // Stops here on a wrong count, before the loop dereferences an entry that is not there.
        ASSERT_EQ (parameters.size(), 6);

        const char* expected[] = { "style", "depth", "hue", "expanse", "mix", "infernoDrive" };

        for (int i = 0; i < 6; ++i)
            EXPECT_EQ (dynamic_cast<juce::AudioProcessorParameterWithID*> (parameters[i])->paramID, expected[i]);
    }

    TEST (ParameterRanges, StyleIsAChoiceWithThreeNamesAndHalfSteps)
    {
        ORVANTAudioProcessor processor;
        auto* style = dynamic_cast<juce::AudioParameterChoice*> (processor.getAPVTS().getParameter ("style"));
        ASSERT_NE (style, nullptr);
        EXPECT_EQ (style->choices, juce::StringArray ({ "Canyon", "Cathedral", "Inferno" }));
        // AudioParameterChoice keeps its getText override private, so the call goes through the
        // base class. Three choices lie 0.5 apart, so 0.5 is index 1.
        EXPECT_EQ (static_cast<juce::AudioProcessorParameter*> (style)->getText (0.5f, 100), "Cathedral");
        EXPECT_FLOAT_EQ (style->convertTo0to1 (2.0f), 1.0f);
    }

    TEST (ParameterRanges, InfernoDriveIsSkewedByASquareRoot)
    {
        ORVANTAudioProcessor processor;
        auto* drive = processor.getAPVTS().getParameter ("infernoDrive");
        // The position is the square root of the linear proportion: (7.2 - 1) / 9 is about 0.689,
        // whose root is about 0.83.
        EXPECT_NEAR (drive->getDefaultValue(), std::sqrt ((7.2f - 1.0f) / 9.0f), 1.0e-6f);
        // The way back squares the position: 0.5 becomes 0.25 of the 9 wide range, giving 3.25,
        // which also lies on the 0.05 step grid.
        EXPECT_NEAR (drive->convertFrom0to1 (0.5f), 1.0f + 9.0f * 0.25f, 1.0e-5f);
    }

    struct TextCase
    {
        const char* name;
        const char* id;
        float value;
        const char* text;
        bool wholeWhenNarrow = true;   // only the framework's own text is cut to the host's length
    };

    void PrintTo (const TextCase& c, std::ostream* os) { *os << c.name; }

    class ValueText : public ::testing::TestWithParam<TextCase>
    {
    protected:
        ORVANTAudioProcessor processor;
    };

    TEST_P (ValueText, ShowsTheFullTextForTheValue)
    {
        const auto& c = GetParam();
        auto* parameter = processor.getAPVTS().getParameter (c.id);
        const float normalised = parameter->convertTo0to1 (c.value);

        EXPECT_EQ (parameter->getText (normalised, 1024), c.text);
        // Hosts with narrow displays ask for fewer characters; our texts stay whole.
        if (c.wholeWhenNarrow)
        {
            // With a limit of 2, "There" must still come back whole and not as "Th".
            EXPECT_EQ (parameter->getText (normalised, 2), c.text);
        }
    }

    // The middle wording owns both of its ends: Immerse reads "There" at exactly 0.25 and 0.75,
    // and Hue reads "Neutral" at exactly 0.45 and 0.55. Expanse shows 5 + 25 times the value in
    // seconds, so 0.24 gives 11.0s.
    INSTANTIATE_TEST_SUITE_P (Boundaries, ValueText, ::testing::Values (
        TextCase { "immerseBelowQuarter", "depth", 0.24f, "Here" },
        TextCase { "immerseAtQuarter", "depth", 0.25f, "There" },
        TextCase { "immerseAtThreeQuarters", "depth", 0.75f, "There" },
        TextCase { "immerseAboveThreeQuarters", "depth", 0.76f, "Beyond" },
        TextCase { "hueBelowNeutral", "hue", 0.44f, "Dark" },
        TextCase { "hueAtLowerNeutral", "hue", 0.45f, "Neutral" },
        TextCase { "hueAtUpperNeutral", "hue", 0.55f, "Neutral" },
        TextCase { "hueAboveNeutral", "hue", 0.56f, "Bright" },
        TextCase { "expanseMinimum", "expanse", 0.0f, "5.0s" },
        TextCase { "expanseInSteps", "expanse", 0.24f, "11.0s" },
        TextCase { "expanseMaximum", "expanse", 1.0f, "30.0s" },
        TextCase { "mixZero", "mix", 0.0f, "0%" },
        TextCase { "mixFull", "mix", 1.0f, "100%" },
        TextCase { "driveDefault", "infernoDrive", 7.2f, "7.20", false },
        TextCase { "styleInferno", "style", 2.0f, "Inferno", false }),
        [] (const auto& testInfo) { return std::string (testInfo.param.name); });

    TEST (ValueTextFunctions, MixTruncatesAFloatJustBelowAWholePercent)
    {
        ORVANTAudioProcessor processor;
        auto* mix = processor.getAPVTS().getParameter ("mix");
        const float justBelow53 = 0.01f * 53.0f;   // the step grid's 53rd value, held as 0.52999997
        // Checks the premise first: if the product rounded up to 53, the next line would prove
        // nothing about truncation.
        ASSERT_LT (justBelow53 * 100.0f, 53.0f);
        EXPECT_EQ (mix->getText (mix->convertTo0to1 (0.53f), 10), "52%");
    }

    TEST (ValueTextFunctions, TypedWordsAreReadAsNumbers)
    {
        ORVANTAudioProcessor processor;
        auto* depth = processor.getAPVTS().getParameter ("depth");
        // A word holds no number and reads as 0, so typing back a displayed text does not restore
        // its value. The result is normalised, which for this 0 to 1 range equals the plain value.
        EXPECT_FLOAT_EQ (depth->getValueForText ("There"), 0.0f);
        EXPECT_FLOAT_EQ (depth->getValueForText ("0.8"), 0.8f);
    }
}
