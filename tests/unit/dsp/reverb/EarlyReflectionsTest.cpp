/*
 * Measures where a reflection lands by writing a unit impulse into the input ring and listing the
 * non-zero samples a tap reads back. A Reflection holds the ring with its left and right taps,
 * impulseResponse() writes and reads it in pieces, and the test compares the indices with the
 * times given in milliseconds.
 */
#include "dsp/primitives/ExactlyEqual.h"
#include "dsp/reverb/EarlyReflections.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace orvant;

namespace
{
    using Taps = reverb::EarlyReflections::Reflection;

    /** A reflection at a rate, with the ring of the input that every reflection reads. */
    struct Reflection
    {
        Reflection (double rate, float leftMs, float rightMs)
        {
            // The ring is set up for the rate first, because prepare() is handed it.
            Taps::prepareRing (ring, rate);
            taps.prepare (ring, rate, leftMs, rightMs, 1.0f, 1.0f);
        }

        DelayRing ring;
        Taps taps;
    };

    /** Indices and values of the non-zero samples a tap reads of a unit impulse, written in
        pieces longer than the tap as the engine writes its chunks. */
    std::vector<std::pair<int, float>> impulseResponse (Reflection& reflection, const DelayRing::Tap& tap, int length)
    {
        // The length has to exceed the tap's delay: the hit then shows, and the old impulse is out
        // of reach when the same ring is used for the other tap.
        constexpr int piece = 100;
        std::vector<float> in (static_cast<size_t> (length)), out (in.size());
        in[0] = 1.0f;

        for (int start = 0; start < length; start += piece)
            reflection.ring.writeAndRead (in.data() + start, std::min (piece, length - start), tap, [&] (size_t from, int offset, int run)
            {
                reflection.ring.readTap (tap, from, out.data() + start + offset, run);
            });

        std::vector<std::pair<int, float>> hits;

        for (int i = 0; i < length; ++i)
            if (! orvant::exactlyEqual (out[static_cast<size_t> (i)], 0.0f))
                hits.emplace_back (i, out[static_cast<size_t> (i)]);

        return hits;
    }

    TEST (EarlyReflections, SoundAtTheirTableTimesWithTheLongestClamped)
    {
        // 15 ms is 720 samples and 16.5 ms is 792, yet both are held to 719.
        Reflection longest (48000.0, 15.0f, 16.5f);
        EXPECT_EQ (impulseResponse (longest, longest.taps.leftTap, 1000), (std::vector<std::pair<int, float>> { { 719, 1.0f } }));
        EXPECT_EQ (impulseResponse (longest, longest.taps.rightTap, 1000), (std::vector<std::pair<int, float>> { { 719, 1.0f } }));

        Reflection first (48000.0, 0.3f, 0.5f);
        const auto left = impulseResponse (first, first.taps.leftTap, 100);   // 14.4 samples: shared by 14 and 15
        // The fraction 0.4 weights the older sample, so index 14 keeps 0.6 of the impulse and
        // index 15 gets the other 0.4.
        ASSERT_EQ (left.size(), 2u);
        EXPECT_EQ (left[0].first, 14);
        EXPECT_NEAR (left[0].second, 0.6f, 1.0e-4f);
        EXPECT_EQ (left[1].first, 15);
        EXPECT_EQ (impulseResponse (first, first.taps.rightTap, 100), (std::vector<std::pair<int, float>> { { 24, 1.0f } }));

        // 14.4 ms is 635.04 samples here, which can spill into the next index, so only the first
        // hit is compared.
        Reflection at44k1 (44100.0, 15.0f, 14.4f);
        EXPECT_EQ (impulseResponse (at44k1, at44k1.taps.leftTap, 1000).front().first, 661);
        EXPECT_EQ (impulseResponse (at44k1, at44k1.taps.rightTap, 1000).front().first, 635);
    }
}
