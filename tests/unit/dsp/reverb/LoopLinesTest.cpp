/*
 * Checks the lengths of the loop lines, their mean, and the random walk that moves their read
 * positions. The Lines fixture is prepared as it is built and reads on in chunks; nothing is
 * written to the lines, since the tests look only at walkPosition(), which moves with the count of
 * samples read. walkedDelay() then turns a walk position into a delay.
 */
#include "dsp/reverb/LoopLines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace orvant;

namespace
{
    juce::dsp::ProcessSpec specAt (double rate) { return { rate, 512, 2 }; }

    /** Lines prepared at 48 kHz, read as the engine reads them, in chunks no longer than they allow. */
    struct Lines : reverb::LoopLines
    {
        Lines() { prepare (specAt (48000.0)); }

        void read (int total, int blockSize)
        {
            for (int start = 0; start < total;)
            {
                // A chunk is the smallest of what is left, the block and the longest the lines
                // allow: read (128, 50) asks for 50, 50 and 28 if the lines allow 50.
                const int count = std::min ({ total - start, blockSize, longestChunk() });
                // The base must be named, because read() here hides it.
                reverb::LoopLines::read (*reads, count);
                start += count;
            }
        }

        std::unique_ptr<reverb::ChunkLanes> reads = std::make_unique<reverb::ChunkLanes>();
    };

    struct LengthCase
    {
        const char* name;
        double rate;
        std::array<float, 16> lengths;
    };

    void PrintTo (const LengthCase& c, std::ostream* os) { *os << c.name; }

    class LineLengths : public ::testing::TestWithParam<LengthCase> {};

    TEST_P (LineLengths, AreTheScaledTableWithTheRatesRandomAdjustments)
    {
        reverb::LoopLines lines;
        lines.prepare (specAt (GetParam().rate));

        for (size_t l = 0; l < 16; ++l)
            EXPECT_EQ (lines.lineLength (l), GetParam().lengths[l]) << "line " << l;
    }

    INSTANTIATE_TEST_SUITE_P (Rates, LineLengths, ::testing::Values (
        LengthCase { "at48k", 48000.0, { 1005, 1131, 1279, 1428, 1590, 1788, 2015, 2250, 2530, 2843, 3178, 3580, 4004, 4501, 5047, 5673 } },
        LengthCase { "at44k1", 44100.0, { 936, 1044, 1158, 1318, 1464, 1643, 1849, 2072, 2321, 2610, 2926, 3286, 3683, 4125, 4628, 5209 } }),
        [] (const auto& testInfo) { return std::string (testInfo.param.name); });

    TEST (RandomWalk, FirstMovesAtThe129thSampleThenEvery129AcrossBlocks)
    {
        Lines lines;
        lines.read (128, 50);
        for (size_t l = 0; l < 16; ++l)
            ASSERT_EQ (lines.walkPosition (l), 0.0f);

        lines.read (1, 1);
        const float afterFirst = lines.walkPosition (0);
        EXPECT_NE (afterFirst, 0.0f);
        EXPECT_LE (std::abs (afterFirst), 0.003f);

        // These take the count to 257, still one short of 2 * 129, so the next single sample
        // brings the second move.
        lines.read (128, 37);
        EXPECT_EQ (lines.walkPosition (0), afterFirst);
        lines.read (1, 1);
        EXPECT_NE (lines.walkPosition (0), afterFirst);
    }

    TEST (RandomWalk, CanOnlyShortenALineByUpToTheExcursion)
    {
        // A line prepared at 1005 samples, as line 0 is at 48 kHz; the excursion is 0.0014 s.
        DelayRing line;
        line.setMaximumDelay (1005);
        const float excursion = 0.0014f * 48000.0f;
        EXPECT_FLOAT_EQ (excursion, 67.2f);

        struct WalkCase { float walk, heard; };
        for (const auto& c : { WalkCase { 0.0f, 1005.0f }, WalkCase { -1.0f, 1005.0f - 67.2f },
                               WalkCase { -0.5f, 1005.0f - 33.6f }, WalkCase { 1.0f, 1005.0f } })
        {
            // Walk 0 or above gives the full 1005 samples, -0.5 gives 971.4 and -1 gives 937.8.
            // The line was prepared for 1005, so the walk may only shorten it.
            line.setDelay (reverb::LoopLines::walkedDelay (1005.0f, c.walk, excursion));
            EXPECT_FLOAT_EQ (line.getDelay(), c.heard) << "walk " << c.walk;
        }

        EXPECT_FLOAT_EQ (reverb::LoopLines::walkedDelay (1005.0f, -3.0f, excursion), 1005.0f - 67.2f);
    }

    // A reset starts the walks again from the middle, with the same sequence: the lines move the
    // same way after every reset, whatever ran before it.
    TEST (RandomWalk, StartsAgainAtEveryReset)
    {
        Lines lines;
        lines.read (2000, 512);
        std::array<float, 16> first;
        for (size_t l = 0; l < 16; ++l)
            first[l] = lines.walkPosition (l);

        lines.read (5000, 512);
        lines.reset();

        for (size_t l = 0; l < 16; ++l)
            EXPECT_EQ (lines.walkPosition (l), 0.0f) << "line " << l;

        lines.read (2000, 512);
        for (size_t l = 0; l < 16; ++l)
            EXPECT_EQ (lines.walkPosition (l), first[l]) << "line " << l;
    }

    TEST (LoopLines, AverageNominalLengthIsTheTablesMeanAtTheRate)
    {
        // (1009 + 1132 + ... + 5664) / 16 = 2741.0625 samples at 48 kHz; at 96 kHz every entry doubles exactly.
        EXPECT_FLOAT_EQ (reverb::LoopLines::averageNominalSeconds (48000.0), 2741.0625f / 48000.0f);
        // The mean in seconds is the same at both rates, so a decay time gives the same gain at
        // either.
        EXPECT_FLOAT_EQ (reverb::LoopLines::averageNominalSeconds (96000.0), 5482.125f / 96000.0f);
    }
}
