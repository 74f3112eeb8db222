/*
 * Checks that filters run side by side in the lanes of a pipeline or register give, bit for bit,
 * what separate filters run in turn give. Both sides get matching designs and the same noise, cut
 * into runs of uneven length, and keep their states between runs, so an error at the end of one
 * run shows in the next. A pipeline's output rows are skewed: the result for a sample lies one row
 * further down with each stage.
 */
#include "dsp/primitives/Biquad.h"
#include "dsp/primitives/BiquadPipeline.h"
#include "dsp/vectors/WideKernels.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <tuple>

using namespace orvant;

namespace
{
    using Coefficients = juce::dsp::IIR::Coefficients<float>;

    /** A pipeline's layout, the design of each used lane, and each lane's stage input as plain
        Biquads in series would see it. */
    struct PipelineCase
    {
        const char* name;
        BiquadPipeline::Layout layout;
    };

    void PrintTo (const PipelineCase& c, std::ostream* os) { *os << c.name; }

    // Lane 0 gets a low shelf at 150 Hz, lane 1 a high pass at 900 Hz. The highest number used
    // here is 13, a high pass at 6300 Hz, which stays under half the 48 kHz rate as the design
    // needs.
    Coefficients::Ptr designFor (size_t lane)
    {
        // A different design on every lane, so a lane reading the wrong neighbour shows.
        const float hz = 150.0f * static_cast<float> (lane + 1);
        return lane % 2 == 0 ? Coefficients::makeLowShelf (48000.0, hz, 0.7f, 2.0f)
                             : Coefficients::makeHighPass (48000.0, hz * 3.0f);
    }

    class BiquadPipelines : public ::testing::TestWithParam<PipelineCase> {};

    // Every lane gives what a plain filter fed the same stage input gives, sample for sample,
    // over runs shorter and longer than the pipeline, wide and portable alike.
    TEST_P (BiquadPipelines, EveryLaneIsItsBiquadInSeries)
    {
        const auto& layout = GetParam().layout;
        const size_t usedLanes = layout.lanesPerStage * layout.numStages;
        BiquadPipeline wide (layout);
        // The guard lives only while the constructor runs, so the form has to be settled there:
        // the process calls below are made without it.
        auto portable = [&layout] { const WideKernels::ScopedAvx2Disabled avx2Disabled; return BiquadPipeline (layout); }();

        if (! WideKernels::available())
            std::cout << "  no AVX2 here: the wide form is the portable one\n";
        std::array<Biquad, BiquadPipeline::numLanes> plain;

        for (size_t lane = 0; lane < usedLanes; ++lane)
        {
            const auto design = designFor (lane);
            wide.setCoefficients (lane, *design);
            portable.setCoefficients (lane, *design);
            plain[lane].setCoefficients (*design);
        }

        const auto input = TestSignals::noise (2, 400, 0.5f, 3);
        // The longest run, 77 samples through three stages, fills 77 + 2 = 79 rows.
        std::vector<BiquadPipeline::Step> wideSteps (80), portableSteps (80);
        int start = 0;

        // The runs of 1 and 2 are shorter than three stages, and the run of 0 must leave the
        // states alone.
        for (const int count : { 1, 64, 2, 0, 77, 1, 3, 52 })
        {
            const float* left = input.getReadPointer (0, start);
            const float* right = input.getReadPointer (1, start);
            wide.process (left, right, count, wideSteps.data());
            portable.process (left, right, count, portableSteps.data());

            for (size_t i = 0; i < static_cast<size_t> (count); ++i)
            {
                std::array<float, BiquadPipeline::numLanes> expected {};

                // Lanes go in rising order because a later stage reads the expected output of an
                // earlier lane for the same sample; a feed naming a higher lane would find the
                // zero still there.
                for (size_t lane = 0; lane < usedLanes; ++lane)
                {
                    const size_t stage = lane / layout.lanesPerStage;
                    // The first stage ignores feed: even lanes take the left channel and odd ones
                    // the right, so a stage of four filters each channel twice.
                    const float in = stage == 0 ? (lane % 2 == 0 ? left[i] : right[i])
                                                : expected[static_cast<size_t> (layout.feed[lane])];
                    expected[lane] = plain[lane].processSample (in);
                }

                for (size_t lane = 0; lane < usedLanes; ++lane)
                {
                    // Stage s leaves sample i in row i + s: with three stages of two lanes, sample
                    // 10 of lane 4 is in row 12.
                    const size_t row = i + lane / layout.lanesPerStage;
                    // Compares bits, since float equality would let 0 and -0 pass as the same.
                    ASSERT_EQ (std::memcmp (&wideSteps[row][lane], &expected[lane], sizeof (float)), 0)
                        << "wide, lane " << lane << ", sample " << start + static_cast<int> (i);
                    ASSERT_EQ (std::memcmp (&portableSteps[row][lane], &expected[lane], sizeof (float)), 0)
                        << "portable, lane " << lane << ", sample " << start + static_cast<int> (i);
                }
            }

            // Each stage's left and right lanes, taken out as runs, are the rows' lanes.
            for (size_t stage = 0; stage < layout.numStages; ++stage)
            {
                // In a stage of four lanes just the first two are taken: stage 1 gives lanes 4 and
                // 5, not 6 and 7.
                const size_t lane = stage * layout.lanesPerStage;

                for (const auto& [pipeline, steps] : { std::pair { &wide, &wideSteps }, std::pair { &portable, &portableSteps } })
                {
                    // The -1 marks entries not written; as no run exceeds 77 samples, the entry
                    // after it still lies within the 80.
                    std::vector<float> takenLeft (80, -1.0f), takenRight (80, -1.0f);
                    pipeline->takeStage (steps->data(), stage, takenLeft.data(), takenRight.data(), count);

                    for (size_t i = 0; i < static_cast<size_t> (count); ++i)
                    {
                        ASSERT_EQ (takenLeft[i], (*steps)[i + stage][lane]) << "stage " << stage << ", sample " << i;
                        ASSERT_EQ (takenRight[i], (*steps)[i + stage][lane + 1]) << "stage " << stage << ", sample " << i;
                    }

                    EXPECT_EQ (takenLeft[static_cast<size_t> (count)], -1.0f) << "ran past the run";
                }
            }

            start += count;
        }
    }

    // A layout holds the lanes per stage, the number of stages and, for lanes after the first
    // stage, the lane that feeds each. In the first case lanes 2 and 3 read 0 and 1, lanes 4 and 5
    // read 2 and 3, and 6 and 7 are unused. In the second, 4 and 6 both read 2, while 5 and 7 read
    // 3.
    INSTANTIATE_TEST_SUITE_P (Layouts, BiquadPipelines, ::testing::Values (
        PipelineCase { "threeStereoStages", { 2, 3, { 0, 0, 0, 1, 2, 3, 0, 0 } } },
        PipelineCase { "twoStagesOfFourFedByTheUpperPair", { 4, 2, { 0, 0, 0, 0, 2, 3, 2, 3 } } },
        PipelineCase { "oneStereoStage", { 2, 1, {} } }),
        [] (const auto& testInfo) { return std::string (testInfo.param.name); });

    /** A pipeline with a different design on each of its used lanes. */
    BiquadPipeline designedPipeline (const BiquadPipeline::Layout& layout, size_t firstDesign)
    {
        BiquadPipeline pipeline (layout);

        for (size_t lane = 0; lane < layout.lanesPerStage * layout.numStages; ++lane)
            pipeline.setCoefficients (lane, *designFor (firstDesign + lane));

        return pipeline;
    }

    // Two pipelines run as one give every row that the first's run, its last stage taken out,
    // and then the second's run give: over runs shorter than either pipeline and longer, the
    // states carried between runs, wide and portable alike.
    TEST (BiquadPipelinesInSeries, GiveWhatEachPipelineInTurnGives)
    {
        const BiquadPipeline::Layout threeStages { 2, 3, { 0, 0, 0, 1, 2, 3, 0, 0 } };
        const BiquadPipeline::Layout twoStagesOfFour { 4, 2, { 0, 0, 0, 0, 2, 3, 2, 3 } };
        const auto input = TestSignals::noise (2, 400, 0.5f, 7);

        for (const bool portable : { false, true })
        {
            std::optional<WideKernels::ScopedAvx2Disabled> avx2Disabled;

            if (portable)
                avx2Disabled.emplace();

            // The pair uses designs 0 to 5 and 6 to 13, so no two lanes filter alike.
            auto first = designedPipeline (threeStages, 0), second = designedPipeline (twoStagesOfFour, 6);
            // Copied before any run, so both pairs start from the same coefficients and states.
            auto firstAlone = first, secondAlone = second;
            // Dispatch is held back only until all four pipelines exist; the runs below rely on
            // the form chosen by then.
            avx2Disabled.reset();

            std::vector<BiquadPipeline::Step> firstSteps (80), secondSteps (80), firstAloneSteps (80), secondAloneSteps (80);
            std::vector<float> betweenLeft (80), betweenRight (80);
            int start = 0;

            for (const int count : { 1, 2, 3, 0, 64, 4, 1, 33, 5 })
            {
                const float* left = input.getReadPointer (0, start);
                const float* right = input.getReadPointer (1, start);
                BiquadPipeline::processInSeries (first, second, left, right, count, firstSteps.data(), secondSteps.data());

                firstAlone.process (left, right, count, firstAloneSteps.data());
                // The last of the three stages is number 2, whose lanes 4 and 5 become the second
                // pipeline's left and right input.
                firstAlone.takeStage (firstAloneSteps.data(), 2, betweenLeft.data(), betweenRight.data(), count);
                secondAlone.process (betweenLeft.data(), betweenRight.data(), count, secondAloneSteps.data());

                const auto rowsOf = [count] (const BiquadPipeline& p) { return count == 0 ? size_t {} : p.stepsFor (count); };

                // Whole rows must agree, so unused lanes and the rows where a pipeline fills or
                // drains count too.
                for (const auto& [steps, alone, rows] : { std::tuple { &firstSteps, &firstAloneSteps, rowsOf (first) },
                                                          std::tuple { &secondSteps, &secondAloneSteps, rowsOf (second) } })
                    for (size_t row = 0; row < rows; ++row)
                        ASSERT_EQ (std::memcmp ((*steps)[row].data(), (*alone)[row].data(), sizeof (BiquadPipeline::Step)), 0)
                            << (portable ? "portable" : "wide") << (steps == &firstSteps ? ", first" : ", second")
                            << ", row " << row << " of a run of " << count << " from sample " << start;

                start += count;
            }
        }
    }

   #if ORVANT_SSE_KERNELS
    // Two filters in series in one register's lanes give what running them one after the other
    // gives, over runs of any length (each run fills and drains), their states carried between runs.
    TEST (BiquadsInSeries, GiveWhatEachFilterInTurnGives)
    {
        Biquad first, second;
        first.setCoefficients (*designFor (0));
        second.setCoefficients (*designFor (1));
        auto plainFirst = first, plainSecond = second;

        const auto input = TestSignals::noise (1, 400, 0.5f, 5);
        // The filters overwrite these samples in place, so input is kept apart as the source of
        // the expected values.
        std::vector<float> samples (input.getReadPointer (0), input.getReadPointer (0) + 400);
        size_t start = 0;

        for (const size_t count : { size_t { 1 }, size_t { 2 }, size_t { 0 }, size_t { 128 }, size_t { 3 }, size_t { 255 } })
        {
            Biquad::processInSeries (first, second, samples.data() + start, count);

            for (size_t i = start; i < start + count; ++i)
            {
                // The order matters to the last bit: rounding can differ if the second filter runs
                // before the first.
                const float expected = plainSecond.processSample (plainFirst.processSample (input.getSample (0, static_cast<int> (i))));
                ASSERT_EQ (std::memcmp (&samples[i], &expected, sizeof (float)), 0) << "sample " << i << ", run of " << count;
            }

            start += count;
        }
    }
   #endif
}
