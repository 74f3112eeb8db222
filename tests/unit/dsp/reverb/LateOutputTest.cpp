/*
 * Checks the parts of the late sound's output stage: the fastTanh() curve, and the high-pass that
 * LateOutput runs beside another stereo filter. For the second, lateSound() takes the same lines
 * through takeLines(), highPassBeside() and join(), either in two parts beside the other filter or
 * in one part alone. The test then compares both the late sound and the other filter's signal,
 * which must match exactly.
 */
#include "dsp/reverb/LateOutput.h"

#include <gtest/gtest.h>

#include "support/TestSignals.h"

#include <cmath>
#include <limits>
#include <memory>

using namespace orvant;

namespace
{
    using reverb::fastTanh;

    struct TanhCase
    {
        const char* name;
        float x, y;
    };

    void PrintTo (const TanhCase& c, std::ostream* os) { *os << c.name; }

    class FastTanh : public ::testing::TestWithParam<TanhCase> {};

    TEST_P (FastTanh, FollowsTheRationalCurveAndSaturatesBeyondThree)
    {
        EXPECT_FLOAT_EQ (fastTanh (GetParam().x), GetParam().y);
    }

    // The points fit x * (27 + x * x) / (27 + 9 * x * x): 1 gives 28 / 36 and 3 gives 108 / 108,
    // where the curve meets the limit of 1 and the flat part starts.
    INSTANTIATE_TEST_SUITE_P (Points, FastTanh, ::testing::Values (
        TanhCase { "zero", 0.0f, 0.0f },
        TanhCase { "one", 1.0f, 28.0f / 36.0f },
        TanhCase { "three", 3.0f, 1.0f },
        TanhCase { "minusThree", -3.0f, -1.0f },
        TanhCase { "ten", 10.0f, 1.0f },
        TanhCase { "minusTen", -10.0f, -1.0f }),
        [] (const auto& testInfo) { return std::string (testInfo.param.name); });

    TEST (FastTanh, NeverExceedsOneByMoreThanOneFloatStep)
    {
        const float limit = 1.0f + std::numeric_limits<float>::epsilon();

        // nextafter() and the added millionth move x by at least one float at each pass, so the
        // loop ends; it tries some seven million points. ASSERT stops at the first one over the
        // limit.
        for (float x = -4.0f; x <= 4.0f; x = std::nextafter (x, 5.0f) + 1.0e-6f)
            ASSERT_LE (std::abs (fastTanh (x)), limit) << x;
    }

    /** The late sound's high-pass run in two parts, each beside some samples of another filter. */
    struct BesideCase
    {
        const char* name;
        int count;
        // The first part runs from sample 0 up to split and the second from split up to count; the
        // other two fields say how many samples of the other filter go with each.
        size_t split, firstBeside, secondBeside;
    };

    void PrintTo (const BesideCase& c, std::ostream* os) { *os << c.name; }

    class HighPassBeside : public ::testing::TestWithParam<BesideCase> {};

    /** What join() gives for the lines with the high-pass run in the parts of c, or alone. */
    juce::AudioBuffer<float> lateSound (const reverb::ChunkLanes& lines, const BesideCase& c, StereoBiquad& beside,
                                        juce::AudioBuffer<float>& besideSignal, bool alone)
    {
        reverb::LateOutput late;
        late.prepare (48000.0);
        late.takeLines (lines, c.count, 1.3f);
        // Both calls use the one held state, so the other filter goes on in the second part where
        // the first left it; release() must follow the last call before that filter is used again.
        auto held = beside.hold();
        const auto end = static_cast<size_t> (c.count);
        float* besideLeft = besideSignal.getWritePointer (0);
        float* besideRight = besideSignal.getWritePointer (1);

        if (alone)
        {
            late.highPassBeside (0, end, held, nullptr, nullptr, 0);
        }
        else
        {
            late.highPassBeside (0, c.split, held, besideLeft, besideRight, c.firstBeside);
            late.highPassBeside (c.split, end, held, besideLeft + c.firstBeside, besideRight + c.firstBeside, c.secondBeside);
        }

        beside.release (held);
        const auto silence = TestSignals::constant (1, c.count, 0.0f);
        juce::AudioBuffer<float> out (2, c.count);
        late.join (silence.getReadPointer (0), silence.getReadPointer (0), out.getWritePointer (0), out.getWritePointer (1), c.count);
        return out;
    }

    TEST_P (HighPassBeside, EachFilterGivesWhatItGivesAlone)
    {
        const auto& c = GetParam();
        const auto lineSignal = TestSignals::noise (static_cast<int> (reverb::numLines), reverb::maximumChunkSamples);
        auto lines = std::make_unique<reverb::ChunkLanes>();

        for (size_t l = 0; l < reverb::numLines; ++l)
            std::copy_n (lineSignal.getReadPointer (static_cast<int> (l)), reverb::maximumChunkSamples, (*lines)[l].begin());

        const auto besideCount = static_cast<int> (c.firstBeside + c.secondBeside);
        auto besideTogether = TestSignals::noise (2, besideCount, 0.5f, 2);
        auto besideAlone = besideTogether;
        StereoBiquad together, alone;

        for (auto* filter : { &together, &alone })
            filter->setCoefficients (*juce::dsp::IIR::Coefficients<float>::makeLowPass (48000.0, 6000.0f));

        const auto lateTogether = lateSound (*lines, c, together, besideTogether, false);
        const auto lateAlone = lateSound (*lines, c, alone, besideAlone, true);
        // In the lone case lateSound() passed none of these samples, so the other filter runs over
        // them here by its ordinary process().
        alone.process (besideAlone.getWritePointer (0), besideAlone.getWritePointer (1), besideCount);

        EXPECT_TRUE (TestSignals::identical (lateTogether, lateAlone));
        EXPECT_TRUE (TestSignals::identical (besideTogether, besideAlone));
    }

    // The chunk's two parts with as many of the other filter's samples as the engine gives them,
    // and with too few or too many for two a sample, where one of the loops runs on alone.
    INSTANTIATE_TEST_SUITE_P (Parts, HighPassBeside, ::testing::Values (
        BesideCase { "halvesOfAnEvenChunk", 256, 128, 256, 256 },
        BesideCase { "halvesOfAnOddChunk", 67, 33, 67, 67 },
        BesideCase { "oneSample", 1, 0, 1, 1 },
        BesideCase { "fewerBeside", 40, 20, 3, 0 },
        BesideCase { "moreBeside", 10, 4, 30, 25 }),
        [] (const auto& testInfo) { return std::string (testInfo.param.name); });
}
