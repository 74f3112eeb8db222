#include "dsp/primitives/LagrangeDelay.h"
#include "reference/LagrangeDelayLine.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace orvant;

namespace
{
    constexpr int longest = 100;

    struct DelayCase
    {
        const char* name;
        float delay;
        int run;   // samples handed to process() at once
    };

    void PrintTo (const DelayCase& c, std::ostream* os) { *os << c.name; }

    class LagrangeDelayLine : public ::testing::TestWithParam<DelayCase> {};

    // JUCE 7.0.5's line, which the pre-delay has always matched: through several laps of the
    // buffer, so every write position meets the delay; the longest delays read the samples on
    // either side of the buffer's end.
    TEST_P (LagrangeDelayLine, GivesTheFrameworksLineSamples)
    {
        const auto c = GetParam();

        LagrangeDelay fast;
        fast.setMaximumDelay (longest);
        fast.setDelay (c.delay);

        reference::LagrangeDelayLine plain;
        plain.setMaximumDelayInSamples (longest);
        plain.setDelay (c.delay);

       #if JUCE_MAJOR_VERSION < 8
        // The plain form is the framework's line, where the framework is the version it writes out.
        juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Lagrange3rd> framework;
        framework.setMaximumDelayInSamples (longest);
        framework.prepare ({ 48000.0, 512, 1 });
        framework.setDelay (c.delay);
       #endif

        std::mt19937 random (3);
        std::uniform_real_distribution<float> sample (-1.0f, 1.0f);
        std::vector<float> in (static_cast<size_t> (c.run)), out (in.size());

        for (int done = 0; done < 7 * longest; done += c.run)
        {
            for (auto& s : in)
                s = sample (random);

            fast.process (in.data(), out.data(), c.run);

            for (size_t i = 0; i < in.size(); ++i)
            {
                plain.pushSample (in[i]);
                ASSERT_EQ (out[i], plain.popSample()) << "sample " << done + static_cast<int> (i);

               #if JUCE_MAJOR_VERSION < 8
                framework.pushSample (0, in[i]);
                ASSERT_EQ (out[i], framework.popSample (0)) << "the framework's, sample " << done + static_cast<int> (i);
               #endif
            }
        }
    }

    INSTANTIATE_TEST_SUITE_P (Delays, LagrangeDelayLine, ::testing::Values (
        DelayCase { "none", 0.0f, 1 },
        DelayCase { "underOneSample", 0.4f, 13 },
        DelayCase { "fractional", 37.25f, 16 },
        DelayCase { "fractionalSampleBySample", 37.25f, 1 },
        DelayCase { "justUnderTheLongest", static_cast<float> (longest) - 0.5f, 1 },
        DelayCase { "theLongestSampleBySample", static_cast<float> (longest), 1 },
        DelayCase { "theLongestInRuns", static_cast<float> (longest), 40 },
        DelayCase { "beyondTheLongest", static_cast<float> (longest) + 25.0f, 3 }),
        [] (const auto& testInfo) { return std::string (testInfo.param.name); });
}
