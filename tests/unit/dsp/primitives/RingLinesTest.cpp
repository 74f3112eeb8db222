/*
 * Checks the bookkeeping around a set of rings that share one write position. Each parameterised
 * case writes a rising ramp, offset by 1000 per line, through the writeInPieces() callback, and
 * after each write compares the slots beside every ring with the ring itself. A separate test
 * fills the lines and checks that clear() empties those neighbouring slots too.
 */
#include "dsp/primitives/RingLines.h"

#include <gtest/gtest.h>

using namespace orvant;

namespace
{
    struct WriteCase
    {
        const char* name;
        size_t lines, minimumSize;
        std::vector<size_t> writes;   // lengths, in order
    };

    void PrintTo (const WriteCase& c, std::ostream* os) { *os << c.name; }

    class RingLinesWrites : public ::testing::TestWithParam<WriteCase> {};

    // Every read path relies on the copies beside each ring: after any run of writes, the slot
    // before a ring holds its last sample and the slots after it its first ones, and each sample
    // lies where the write position says, in every line.
    TEST_P (RingLinesWrites, KeepEveryLinesCopiesCurrent)
    {
        const auto& c = GetParam();
        RingLines rings;
        rings.allocate (c.lines, c.minimumSize);
        const size_t size = rings.mask() + 1;
        float next = 1.0f;

        for (const auto length : c.writes)
        {
            const float firstValue = next;
            rings.writeInPieces (length, [&] (size_t from, size_t pieceLength, size_t to)
            {
                for (size_t l = 0; l < c.lines; ++l)
                    for (size_t i = 0; i < pieceLength; ++i)
                        rings.line (l)[to + i] = firstValue + static_cast<float> (from + i) + 1000.0f * static_cast<float> (l);
            });
            next += static_cast<float> (length);

            for (size_t l = 0; l < c.lines; ++l)
            {
                const float* ring = rings.line (l);
                ASSERT_EQ (ring[-1], ring[rings.mask()]) << "line " << l << " after " << next;

                // Where copied() exceeds the ring, ring[i] can itself be a copy checked earlier in
                // this loop: with 128 slots, slot 258 is held to 130, which was held to 2.
                for (size_t i = 0; i < rings.copied(); ++i)
                    ASSERT_EQ (ring[size + i], ring[i]) << "line " << l << " copy " << i;

                // At position 0 the subtraction wraps to the largest size_t, and the mask turns
                // that into the ring's last slot.
                const size_t newest = (rings.position() - 1) & rings.mask();
                ASSERT_EQ (ring[newest], next - 1.0f + 1000.0f * static_cast<float> (l)) << "line " << l;
            }
        }
    }

    INSTANTIATE_TEST_SUITE_P (Writes, RingLinesWrites, ::testing::Values (
        WriteCase { "singleSamplesAroundTheRing", 1, 16, std::vector<size_t> (40, 1) },
        WriteCase { "runsCrossingTheEnd", 16, 600, { 300, 400, 500, 124, 1 } },
        WriteCase { "aRunEndingExactlyAtTheEnd", 2, 512, { 500, 12, 7 } },
        WriteCase { "aRunLongerThanTheRing", 3, 8, { 5, 20 } },
        WriteCase { "aRingShorterThanTheCopies", 4, 100, { 90, 90, 90 } }),
        [] (const auto& testInfo) { return std::string (testInfo.param.name); });

    TEST (RingLines, ClearSilencesEveryLineAndRestartsTheWrite)
    {
        RingLines rings;
        rings.allocate (2, 64);
        // 70 is more than the 64 asked for, so a ring of that size wraps and the copies at both
        // ends have ones to lose.
        rings.writeInPieces (70, [&] (size_t, size_t length, size_t to)
        {
            for (size_t l = 0; l < 2; ++l)
                std::fill_n (rings.line (l) + to, length, 1.0f);
        });

        rings.clear();
        EXPECT_EQ (rings.position(), 0u);

        const size_t slotsPerLine = 1 + rings.mask() + 1 + rings.copied();

        for (size_t l = 0; l < 2; ++l)
        {
            const float* slots = rings.line (l) - 1;   // the copy before the ring, the ring, the copies after

            for (size_t i = 0; i < slotsPerLine; ++i)
                ASSERT_EQ (slots[i], 0.0f) << l << ":" << i;
        }
    }
}
