#include "dsp/primitives/DelayRing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <vector>

using namespace orvant;

namespace
{
    TEST (DelayRing, WriteFiniteStoresNaNAndInfinityAsZeroAcrossTheRingsEnd)
    {
        DelayRing ring;
        ring.setMaximumDelay (5);   // eight samples of ring
        const std::vector<float> lead (6, 0.5f);
        ring.write (lead.data(), static_cast<int> (lead.size()));

        const float inf = std::numeric_limits<float>::infinity();
        const std::vector<float> in { 1.0f, std::numeric_limits<float>::quiet_NaN(), inf, -inf, -2.0f };
        ring.writeFinite (in.data(), static_cast<int> (in.size()));

        // Read back what a line of each whole delay would read now: the newest sample first.
        std::vector<float> back;
        for (int delay = 1; delay <= 5; ++delay)
        {
            float value = 0.0f;
            ring.readTap (ring.tapAt (static_cast<float> (delay)), 11, &value, 1);
            back.push_back (value);
        }

        EXPECT_EQ (back, (std::vector<float> { -2.0f, 0.0f, 0.0f, 0.0f, 1.0f }));
    }

    /** A ring read at a delay of whole samples and a fraction, as a line of that delay reads. */
    struct RingRun
    {
        int maximumDelay, writePiece, readRun;
        size_t whole;
        float fraction;

        float delay() const { return static_cast<float> (whole) + fraction; }
    };

    void PrintTo (const RingRun& c, std::ostream* os)
    {
        *os << "ring for " << c.maximumDelay << ", writes of " << c.writePiece << ", reads of " << c.readRun << " at " << c.delay();
    }

    class DelayRingRuns : public ::testing::TestWithParam<RingRun> {};

    // Reads that start anywhere, the ring's end included, and runs longer than the ring: each
    // sample is what a line reading its own history would give.
    TEST_P (DelayRingRuns, ReadWhatTheHistoryHeldAcrossTheRingsEnd)
    {
        const auto c = GetParam();
        DelayRing ring;
        ring.setMaximumDelay (c.maximumDelay);
        const auto tap = ring.tapAt (c.delay());
        ASSERT_EQ (tap.whole, c.whole);
        ASSERT_EQ (tap.fraction, c.fraction);

        std::vector<float> history;
        std::mt19937 random (7);
        std::uniform_real_distribution<float> sample (-1.0f, 1.0f);
        std::vector<float> piece (static_cast<size_t> (c.writePiece)), read (static_cast<size_t> (c.readRun));

        for (int round = 0; round < 40; ++round)
        {
            for (auto& s : piece)
                s = sample (random);

            ring.write (piece.data(), c.writePiece);
            history.insert (history.end(), piece.begin(), piece.end());

            // Reads end at the newest sample the tap's delay reaches.
            const auto written = history.size();
            if (written < c.whole + 2)
                continue;

            const auto reachable = written - c.whole;
            const auto first = reachable - std::min (reachable - 1, static_cast<size_t> (c.readRun));
            const auto run = static_cast<int> (reachable - first);
            ring.readTap (tap, first + c.whole, read.data(), run);

            for (int k = 0; k < run; ++k)
            {
                const float newer = history[first + static_cast<size_t> (k)];
                const float older = history[first + static_cast<size_t> (k) - 1];
                ASSERT_EQ (read[static_cast<size_t> (k)], newer + c.fraction * (older - newer)) << "round " << round << ", sample " << k;
            }
        }
    }

    INSTANTIATE_TEST_SUITE_P (Runs, DelayRingRuns, ::testing::Values (
        RingRun { 5, 3, 4, 1, 0.5f },          // eight samples of ring, every read crosses its end
        RingRun { 100, 37, 90, 2, 0.25f },
        RingRun { 300, 64, 256, 40, 0.75f },   // runs as long as the copies beside the ring
        RingRun { 300, 250, 400, 3, 0.5f },    // longer ones, in pieces
        RingRun { 1000, 97, 1, 999, 0.0f }));
}
