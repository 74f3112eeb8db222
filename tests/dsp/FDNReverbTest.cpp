/*
 * Checks a reverb built on a feedback delay network, from its parts up to whole renders. Line
 * lengths, gains, mixing matrices, the delay ring and the saturating curve are compared with fixed
 * numbers or with a plainly computed reference; rendered audio is then checked for silence, peak
 * level, bad input, stereo width and decay time. The tests of whole behaviour prepare an engine,
 * set its parameters and send a signal through it in blocks, while those of the parts use the
 * reverb's nested types directly. Sound and the random walk carry over between renders; a reset
 * clears the sound but not the walk.
 */
#include "SignalAnalysis.h"
#include "dsp/FDNReverb.h"
#include "helpers/AllocationCounter.h"
#include "helpers/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>

namespace
{
    juce::dsp::ProcessSpec specAt (double rate, juce::uint32 block = 512) { return { rate, block, 2 }; }

    /** An engine prepared at rate, with the style settings the processor gives "Canyon". */
    struct Engine
    {
        explicit Engine (double rate = 48000.0, juce::uint32 block = 512)
        {
            reverb.prepare (specAt (rate, block));
        }

        // Takes the signal by value and processes that copy in place, so the caller's buffer stays
        // as the dry reference. Nothing is reset between calls: a second render carries on where
        // the first stopped.
        juce::AudioBuffer<float> render (juce::AudioBuffer<float> signal, int blockSize = 512)
        {
            TestSignals::processInBlocks (signal, blockSize, [this] (auto& block) { reverb.process (block); });
            return signal;
        }

        FDNReverb reverb;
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
        Engine engine (GetParam().rate);

        for (size_t l = 0; l < 16; ++l)
            EXPECT_EQ (engine.reverb.getLineLength (l), GetParam().lengths[l]) << "line " << l;
    }

    INSTANTIATE_TEST_SUITE_P (Rates, LineLengths, ::testing::Values (
        LengthCase { "at48k", 48000.0, { 1005, 1131, 1279, 1428, 1590, 1788, 2015, 2250, 2530, 2843, 3178, 3580, 4004, 4501, 5047, 5673 } },
        LengthCase { "at44k1", 44100.0, { 936, 1044, 1158, 1318, 1464, 1643, 1849, 2072, 2321, 2610, 2926, 3286, 3683, 4125, 4628, 5209 } }),
        [] (const auto& testInfo) { return std::string (testInfo.param.name); });

    TEST (FDNPrepare, AnUnusableSpecChangesNothing)
    {
        Engine engine (48000.0);

        for (const auto& spec : { juce::dsp::ProcessSpec { 44100.0, 512, 0 }, juce::dsp::ProcessSpec { 44100.0, 0, 2 },
                                  juce::dsp::ProcessSpec { 0.0, 512, 2 } })
        {
            engine.reverb.prepare (spec);
            EXPECT_EQ (engine.reverb.getLineLength (0), 1005.0f);
            EXPECT_EQ (engine.reverb.scaleDelayTime (1009), 1009u);
        }
    }

    struct GainCase
    {
        const char* name;
        double rate;
        float decaySeconds, expectedGain;
    };

    void PrintTo (const GainCase& c, std::ostream* os) { *os << c.name; }

    class FeedbackGain : public ::testing::TestWithParam<GainCase> {};

    // The 48 kHz lines average 2740 samples, or 57.1 ms, so sound makes about 175 passes in ten
    // seconds. Sixty decibels over 175 passes is 0.343 dB a pass, a gain of 10^(-0.343 / 20) =
    // 0.9613. Each line has this same gain, whatever its own length.
    TEST_P (FeedbackGain, TakesTheAverageLineDownSixtyDecibelsInTheDecayTime)
    {
        const auto& c = GetParam();
        Engine engine (c.rate);
        engine.reverb.setDecayTime (c.decaySeconds);

        for (size_t l = 0; l < 16; ++l)
            EXPECT_NEAR (engine.reverb.getFeedbackGain (l), c.expectedGain, 5.0e-5f) << l;
    }

    // Halving the decay time squares the gain: 0.96132 * 0.96132 = 0.92414 for five seconds. The
    // 44.1 kHz case shares the 48 kHz gain because the average line lasts 57.1 ms at both rates.
    INSTANTIATE_TEST_SUITE_P (Decays, FeedbackGain, ::testing::Values (
        GainCase { "tenSeconds", 48000.0, 10.0f, 0.96132f },
        GainCase { "fiveSeconds", 48000.0, 5.0f, 0.92414f },
        GainCase { "thirtySeconds", 48000.0, 30.0f, 0.98694f },
        GainCase { "tenSecondsAt44k1", 44100.0, 10.0f, 0.96132f },
        GainCase { "aboveMaximumActsAsThirty", 48000.0, 45.0f, 0.98694f }),
        [] (const auto& testInfo) { return std::string (testInfo.param.name); });

    TEST (FeedbackGain, ATenthOfASecondIsTheClampedShortest)
    {
        Engine a, b;
        a.reverb.setDecayTime (0.05f);
        b.reverb.setDecayTime (0.1f);
        EXPECT_EQ (a.reverb.getFeedbackGain (0), b.reverb.getFeedbackGain (0));
    }

    TEST (FeedbackGain, ChangesUnderOneHundredthOfASecondAreIgnored)
    {
        Engine engine;
        engine.reverb.setDecayTime (5.0f);
        const float gain = engine.reverb.getFeedbackGain (0);
        // 5.005 is 0.005 from the 5.0 in force and is dropped. The 5.02 that follows is more than
        // a hundredth from either value, so it takes effect.
        engine.reverb.setDecayTime (5.005f);
        EXPECT_EQ (engine.reverb.getFeedbackGain (0), gain);
        engine.reverb.setDecayTime (5.02f);
        EXPECT_NE (engine.reverb.getFeedbackGain (0), gain);
    }

    TEST (FeedbackMatrix, IsTheSymmetricOrthogonalHouseholderReflection)
    {
        Engine engine;
        const auto& r = engine.reverb;

        EXPECT_NEAR (r.getFeedbackMatrixEntry (0, 0), -0.8893f, 1.0e-4f);
        EXPECT_NEAR (r.getFeedbackMatrixEntry (0, 5), 0.1181f, 1.0e-4f);
        EXPECT_NEAR (r.getFeedbackMatrixEntry (5, 0), 0.1181f, 1.0e-4f);
        EXPECT_NEAR (r.getFeedbackMatrixEntry (7, 7), 0.9926f, 1.0e-4f);
        EXPECT_NEAR (r.getFeedbackMatrixEntry (3, 9), -0.0074f, 1.0e-4f);

        // The matrix times itself must give the identity. A symmetric matrix that is its own
        // inverse is orthogonal, so mixing the lines neither adds nor removes energy, and the
        // decay time can be set by the feedback gain.
        for (size_t i = 0; i < 16; ++i)
            for (size_t j = 0; j < 16; ++j)
            {
                float product = 0.0f;
                for (size_t k = 0; k < 16; ++k)
                    product += r.getFeedbackMatrixEntry (i, k) * r.getFeedbackMatrixEntry (k, j);

                EXPECT_NEAR (product, i == j ? 1.0f : 0.0f, 1.0e-6f) << i << "," << j;
            }
    }

    TEST (Hadamard, IsOrthonormalAndItsOwnInverse)
    {
        // A unit vector picks out one column of the matrix. Each of its sixteen entries is 1/4,
        // which gives the column unit length: 16 * (1/4)² = 1.
        FDNReverb::Vector unit {};
        unit[0] = 1.0f;
        FDNReverb::DiffusionStep::applyHadamard16 (unit);
        for (auto value : unit)
            EXPECT_EQ (value, 0.25f);

        FDNReverb::Vector ones;
        ones.fill (1.0f);
        FDNReverb::DiffusionStep::applyHadamard16 (ones);
        EXPECT_EQ (ones[0], 4.0f);
        for (size_t j = 1; j < 16; ++j)
            EXPECT_EQ (ones[j], 0.0f);

        FDNReverb::Vector x;
        for (size_t j = 0; j < 16; ++j)
            x[j] = static_cast<float> (j) - 7.5f;
        auto twice = x;
        FDNReverb::DiffusionStep::applyHadamard16 (twice);
        FDNReverb::DiffusionStep::applyHadamard16 (twice);
        for (size_t j = 0; j < 16; ++j)
            EXPECT_FLOAT_EQ (twice[j], x[j]);
    }

    // The loop's writes take their mix this way: a sample whose mix is not finite must reach the
    // lines as zero, and every other sample exactly as the plain mix gives it. Twenty-one samples:
    // blocks of eight and a tail.
    TEST (Hadamard, FiniteMixGivesZeroWhereTheMixIsNotFinite)
    {
        constexpr size_t count = 21;
        auto in = std::make_unique<FDNReverb::ChunkLanes>();
        std::mt19937 random (3);
        std::uniform_real_distribution<float> sample (-1.0f, 1.0f);

        for (auto& lane : *in)
            for (auto& value : lane)
                value = sample (random);

        // The bad values meet both code paths: samples 5 and 12 lie in the first and second block
        // of eight, 18 and 19 in the tail of five that starts at 16.
        const float inf = std::numeric_limits<float>::infinity();
        (*in)[3][5] = std::numeric_limits<float>::quiet_NaN();
        (*in)[0][12] = inf;
        (*in)[15][18] = -inf;
        (*in)[7][19] = std::numeric_limits<float>::max();   // finite, but its mix overflows
        (*in)[8][19] = std::numeric_limits<float>::max();

        auto plain = std::make_unique<FDNReverb::ChunkLanes> (*in);
        FDNReverb::DiffusionStep::applyHadamard16 (*plain, static_cast<int> (count));

        auto finite = std::make_unique<FDNReverb::ChunkLanes>();
        std::array<float*, 16> to;
        for (size_t j = 0; j < 16; ++j)
            to[j] = (*finite)[j].data();
        FDNReverb::DiffusionStep::applyHadamard16Finite (*in, count, to);

        for (size_t i = 0; i < count; ++i)
            for (size_t j = 0; j < 16; ++j)
            {
                // The expectation is set line by line: in sample 19 the two largest floats may add
                // up on one line and cancel on another, so replaced and kept values can stand side
                // by side.
                const float expected = std::isfinite ((*plain)[j][i]) ? (*plain)[j][i] : 0.0f;
                // Compared by bits, since == would take -0.0 for 0.0.
                ASSERT_EQ (std::memcmp (&(*finite)[j][i], &expected, sizeof (float)), 0) << "sample " << i << ", line " << j;
            }

        for (size_t i : { 5u, 12u, 18u })
            EXPECT_FALSE (std::isfinite ((*plain)[0][i])) << "sample " << i << " tests nothing";
    }

    TEST (DiffusionStep, ReturnsEachLinesInputItsLengthInWritesLater)
    {
        FDNReverb::DiffusionStep step;
        std::array<size_t, 16> lengths;
        for (size_t j = 0; j < 16; ++j)
            lengths[j] = j + 1;
        step.prepare (specAt (48000.0), lengths);

        FDNReverb::Vector x {};
        x[0] = 1.0f;
        step.process (x);
        for (auto value : x)
            EXPECT_EQ (value, 0.0f);

        x.fill (0.0f);
        step.process (x);
        for (auto value : x)
            EXPECT_EQ (value, 0.25f);
    }

    /** A reflection at a rate, with the ring of the input that every reflection reads. */
    struct Reflection
    {
        Reflection (double rate, float leftMs, float rightMs)
        {
            FDNReverb::EarlyReflection::prepareRing (ring, specAt (rate));
            taps.prepare (ring, specAt (rate), leftMs, rightMs, 1.0f, 1.0f);
        }

        FDNReverb::DelayRing ring;
        FDNReverb::EarlyReflection taps;
    };

    /** Indices and values of the non-zero samples a tap reads of a unit impulse, written in
        pieces longer than the tap as the engine writes its chunks. */
    std::vector<std::pair<int, float>> impulseResponse (Reflection& reflection, const FDNReverb::DelayRing::Tap& tap, int length)
    {
        constexpr int piece = 100;
        std::vector<float> in (static_cast<size_t> (length)), out (in.size());
        in[0] = 1.0f;

        // A piece may come back in several runs. The callback gets the ring position to read from,
        // the run's offset within the piece and its length, so the result belongs at start +
        // offset.
        for (int start = 0; start < length; start += piece)
            reflection.ring.writeAndRead (in.data() + start, std::min (piece, length - start), tap, [&] (size_t from, int offset, int run)
            {
                reflection.ring.readTap (tap, from, out.data() + start + offset, run);
            });

        std::vector<std::pair<int, float>> hits;

        for (int i = 0; i < length; ++i)
            if (out[static_cast<size_t> (i)] != 0.0f)
                hits.emplace_back (i, out[static_cast<size_t> (i)]);

        return hits;
    }

    TEST (EarlyReflections, SoundAtTheirTableTimesWithTheLongestClamped)
    {
        // 15 ms at 48 kHz is 720 samples and 16.5 ms is 792, yet both are heard at 719, the
        // longest delay these taps reach at this rate.
        Reflection longest (48000.0, 15.0f, 16.5f);
        EXPECT_EQ (impulseResponse (longest, longest.taps.leftTap, 1000), (std::vector<std::pair<int, float>> { { 719, 1.0f } }));
        EXPECT_EQ (impulseResponse (longest, longest.taps.rightTap, 1000), (std::vector<std::pair<int, float>> { { 719, 1.0f } }));

        // The right side's 0.5 ms is 24 whole samples and gives a single hit. The left side's 14.4
        // samples split the impulse by the fraction: 0.6 goes to sample 14 and 0.4 to sample 15.
        Reflection first (48000.0, 0.3f, 0.5f);
        const auto left = impulseResponse (first, first.taps.leftTap, 100);   // 14.4 samples: shared by 14 and 15
        ASSERT_EQ (left.size(), 2u);
        EXPECT_EQ (left[0].first, 14);
        EXPECT_NEAR (left[0].second, 0.6f, 1.0e-4f);
        EXPECT_EQ (left[1].first, 15);
        EXPECT_EQ (impulseResponse (first, first.taps.rightTap, 100), (std::vector<std::pair<int, float>> { { 24, 1.0f } }));

        Reflection at44k1 (44100.0, 15.0f, 14.4f);
        EXPECT_EQ (impulseResponse (at44k1, at44k1.taps.leftTap, 1000).front().first, 661);
        EXPECT_EQ (impulseResponse (at44k1, at44k1.taps.rightTap, 1000).front().first, 635);
    }

    TEST (DelayRing, WriteFiniteStoresNaNAndInfinityAsZeroAcrossTheRingsEnd)
    {
        FDNReverb::DelayRing ring;
        ring.setMaximumDelay (5);   // eight samples of ring
        // Six samples leave two slots before the ring's end, so the next five land in slots 6, 7,
        // 0, 1 and 2, with the NaN in the last slot and an infinity in the first.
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
            // Eleven samples have been written, so position 11 with a delay of 1 reads the last
            // one, -2.0, and with a delay of 5 the 1.0 that opened the second write.
            ring.readTap (ring.tapAt (static_cast<float> (delay)), 11, &value, 1);
            back.push_back (value);
        }

        EXPECT_EQ (back, (std::vector<float> { -2.0f, 0.0f, 0.0f, 0.0f, 1.0f }));
    }

    struct RingRun
    {
        int maximumDelay, writePiece, readRun;
        float delay;
    };

    void PrintTo (const RingRun& c, std::ostream* os)
    {
        *os << "ring for " << c.maximumDelay << ", writes of " << c.writePiece << ", reads of " << c.readRun << " at " << c.delay;
    }

    class DelayRingRuns : public ::testing::TestWithParam<RingRun> {};

    // Reads that start anywhere, the ring's end included, and runs longer than the ring: each
    // sample is what a line reading its own history would give.
    TEST_P (DelayRingRuns, ReadWhatTheHistoryHeldAcrossTheRingsEnd)
    {
        const auto c = GetParam();
        FDNReverb::DelayRing ring;
        ring.setMaximumDelay (c.maximumDelay);
        const auto tap = ring.tapAt (c.delay);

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
            // The interpolation also takes the sample before the delayed one, so two must lie
            // behind the delay. At a delay of 999 the first ten rounds stop here: 10 * 97 = 970 is
            // below the 1001 needed.
            if (written < tap.whole + 2)
                continue;

            const auto reachable = written - tap.whole;
            // Keeps first at 1 or more, so that history[first - 1] exists below. With writes of 3,
            // runs of 4 and a delay of 1.5, the first round has reachable = 3 - 1 = 2 and first =
            // 2 - 1 = 1, and reads one sample; the second has reachable = 5 and first = 1, and
            // reads four.
            const auto first = reachable - std::min (reachable - 1, static_cast<size_t> (c.readRun));
            const auto run = static_cast<int> (reachable - first);
            ring.readTap (tap, first + tap.whole, read.data(), run);

            for (int k = 0; k < run; ++k)
            {
                const float newer = history[first + static_cast<size_t> (k)];
                const float older = history[first + static_cast<size_t> (k) - 1];
                // Exact equality ties the ring to this form of the interpolation: another formula
                // with the same mathematical result could round differently and fail.
                ASSERT_EQ (read[static_cast<size_t> (k)], newer + tap.fraction * (older - newer)) << "round " << round << ", sample " << k;
            }
        }
    }

    INSTANTIATE_TEST_SUITE_P (Runs, DelayRingRuns, ::testing::Values (
        RingRun { 5, 3, 4, 1.5f },          // eight samples of ring, every read crosses its end
        RingRun { 100, 37, 90, 2.25f },
        RingRun { 300, 64, 256, 40.75f },   // runs as long as the copies beside the ring
        RingRun { 300, 250, 400, 3.5f },    // longer ones, in pieces
        RingRun { 1000, 97, 1, 999.0f }));

    struct TanhCase
    {
        const char* name;
        float x, y;
    };

    void PrintTo (const TanhCase& c, std::ostream* os) { *os << c.name; }

    class FastTanh : public ::testing::TestWithParam<TanhCase> {};

    // The points fit x * (27 + x²) / (27 + 9x²): 28 / 36 at 1, and 3 * 36 / 108 = 1 at 3, where
    // the curve meets its flat part without a jump.
    TEST_P (FastTanh, FollowsTheRationalCurveAndSaturatesBeyondThree)
    {
        EXPECT_FLOAT_EQ (fastTanh (GetParam().x), GetParam().y);
    }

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

        for (float x = -4.0f; x <= 4.0f; x = std::nextafter (x, 5.0f) + 1.0e-6f)
            ASSERT_LE (std::abs (fastTanh (x)), limit) << x;
    }

    TEST (RandomWalk, FirstMovesAtThe129thSampleThenEvery129AcrossBlocks)
    {
        Engine engine;
        auto signal = TestSignals::noise (2, 128);
        // Blocks of 50, 50 and 28 stop one sample short of the first move. The single sample
        // rendered next is the 129th, and moves the walk only if the count carries over from block
        // to block.
        engine.render (signal, 50);
        for (size_t l = 0; l < 16; ++l)
            ASSERT_EQ (engine.reverb.getWalkPosition (l), 0.0f);

        engine.render (TestSignals::noise (2, 1), 1);
        const float afterFirst = engine.reverb.getWalkPosition (0);
        EXPECT_NE (afterFirst, 0.0f);
        EXPECT_LE (std::abs (afterFirst), 0.003f);

        engine.render (TestSignals::noise (2, 128), 37);
        EXPECT_EQ (engine.reverb.getWalkPosition (0), afterFirst);
        engine.render (TestSignals::noise (2, 1), 1);
        EXPECT_NE (engine.reverb.getWalkPosition (0), afterFirst);
    }

    TEST (RandomWalk, CanOnlyShortenALineByUpToTheExcursion)
    {
        // A line prepared at 1005 samples, as line 0 is at 48 kHz; the excursion is 0.0014 s.
        FDNReverb::FDNDelayLine line;
        line.prepare (specAt (48000.0), 1005);
        const float excursion = 0.0014f * 48000.0f;
        EXPECT_FLOAT_EQ (excursion, 67.2f);

        struct WalkCase { float walk, heard; };
        // The walk is held between -1 and 0 and scales the excursion: -0.5 takes off 33.6 samples,
        // 1 acts as 0, and the -3 further down acts as -1. The delay thus never exceeds the 1005
        // samples the line was prepared for.
        for (const auto& c : { WalkCase { 0.0f, 1005.0f }, WalkCase { -1.0f, 1005.0f - 67.2f },
                               WalkCase { -0.5f, 1005.0f - 33.6f }, WalkCase { 1.0f, 1005.0f } })
        {
            line.delay.setDelay (FDNReverb::walkedDelay (line.baseDelay, c.walk, excursion));
            EXPECT_FLOAT_EQ (line.delay.getDelay(), c.heard) << "walk " << c.walk;
        }

        EXPECT_FLOAT_EQ (FDNReverb::walkedDelay (1005.0f, -3.0f, excursion), 1005.0f - 67.2f);
    }

    TEST (RandomWalk, SurvivesResetAndPrepare)
    {
        Engine engine;
        // 2000 samples hold fifteen moves of 129, so the walk has been running before its
        // positions are stored.
        engine.render (TestSignals::noise (2, 2000));
        std::array<float, 16> before;
        for (size_t l = 0; l < 16; ++l)
            before[l] = engine.reverb.getWalkPosition (l);

        engine.reverb.reset();
        engine.reverb.prepare (specAt (44100.0));

        for (size_t l = 0; l < 16; ++l)
            EXPECT_EQ (engine.reverb.getWalkPosition (l), before[l]);
    }

    TEST (FDNProcess, SilenceAfterResetIsExactSilence)
    {
        Engine engine;
        engine.render (TestSignals::noise (2, 4800));
        engine.reverb.reset();

        // 9600 samples outlast the longest line, 5673 samples, so sound left behind in a line
        // would have time to come out.
        const auto output = engine.render (TestSignals::constant (2, 9600, 0.0f));
        EXPECT_EQ (SignalAnalysis::peak (output), 0.0f);
    }

    TEST (FDNProcess, FullScaleInputStaysWithinOneFloatStepOfUnity)
    {
        Engine engine;
        engine.reverb.setDecayTime (30.0f);
        auto input = TestSignals::noise (2, 48000, 1.0f);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < input.getNumSamples(); ++i)
                input.setSample (ch, i, input.getSample (ch, i) < 0.0f ? -1.0f : 1.0f);

        const auto output = engine.render (input);
        EXPECT_LE (SignalAnalysis::peak (output), 1.0f + std::numeric_limits<float>::epsilon());
    }

    TEST (FDNProcess, NonFiniteInputIsTreatedAsSilence)
    {
        const auto clean = TestSignals::impulse (2, 24000, 0.5f);
        auto dirty = clean;
        dirty.setSample (0, 100, std::numeric_limits<float>::quiet_NaN());
        dirty.setSample (1, 200, std::numeric_limits<float>::infinity());
        dirty.setSample (0, 300, -std::numeric_limits<float>::infinity());

        // Two new engines, because a render leaves sound and walk positions behind. A difference
        // of exactly zero also needs both to walk alike, so new engines must start from the same
        // random state.
        Engine a, b;
        const auto fromClean = a.render (clean);
        const auto fromDirty = b.render (dirty);

        ASSERT_TRUE (TestSignals::allFinite (fromDirty));
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (TestSignals::maxAbsDifference (fromClean, fromDirty, ch), 0.0f);
    }

    TEST (FDNProcess, TouchesOnlyChannelsZeroAndOne)
    {
        Engine engine;
        const auto mono = TestSignals::noise (1, 512);
        auto monoOut = mono;
        engine.reverb.process (monoOut);
        EXPECT_EQ (TestSignals::maxAbsDifference (mono, monoOut, 0), 0.0f);

        const auto quad = TestSignals::noise (4, 4096);
        const auto quadOut = engine.render (quad);
        EXPECT_EQ (TestSignals::maxAbsDifference (quad, quadOut, 2), 0.0f);
        EXPECT_EQ (TestSignals::maxAbsDifference (quad, quadOut, 3), 0.0f);
        EXPECT_GT (TestSignals::maxAbsDifference (quad, quadOut, 0), 0.0f);
    }

    TEST (FDNProcess, PreDelayIsClampedToItsLineAndDelaysTheFirstReflection)
    {
        Engine engine;
        engine.reverb.setPreDelay (250.0f);
        // 250 ms would be 12000 samples; the setting stops at 8820, which is 183.75 ms at 48 kHz.
        EXPECT_EQ (engine.reverb.getPreDelaySamples(), 8820.0f);

        engine.reverb.setPreDelay (10.0f);   // 480 samples
        const auto output = engine.render (TestSignals::impulse (2, 2048));

        // The first reflection sits 24 samples after the pre-delay on the right side.
        const auto* right = output.getReadPointer (1);
        // The scan stops at the first sample that is not exactly zero, so nothing, the late sound
        // included, may reach the right channel before sample 504.
        int first = 0;
        while (first < output.getNumSamples() && right[first] == 0.0f)
            ++first;
        EXPECT_EQ (first, 480 + 24);
    }

    /** Energy of (L - R) / 2 over the late sound before the pre-delayed reflections arrive. */
    double lateSideEnergy (float width)
    {
        Engine engine;
        engine.reverb.setPreDelay (183.0f);   // 8784 samples: the reflections start after the window
        engine.reverb.setStereoWidth (width);
        const auto output = engine.render (TestSignals::impulse (2, 8700));

        double energy = 0.0;
        for (int i = 2500; i < 8700; ++i)
        {
            const double side = 0.5 * (output.getSample (0, i) - output.getSample (1, i));
            energy += side * side;
        }
        return energy;
    }

    TEST (StereoWidth, ScalesTheLateSideSignal)
    {
        const double atOne = lateSideEnergy (1.0f);
        ASSERT_GT (atOne, 0.0);

        // The shared output high-pass carries a little of each side into the other, so
        // width 0 leaves a trace of side signal rather than none.
        EXPECT_LT (lateSideEnergy (0.0f) / atOne, 0.05);
        // Width scales the amplitude of the side signal, so its energy goes with the square: 1.3
        // gives about 1.69 times the energy at width 1.
        EXPECT_NEAR (lateSideEnergy (1.3f) / atOne, 1.3 * 1.3, 0.15);
    }

    struct DecayCase
    {
        const char* name;
        float seconds;
    };

    void PrintTo (const DecayCase& c, std::ostream* os) { *os << c.name; }

    class MeasuredDecay : public ::testing::TestWithParam<DecayCase> {};

    TEST_P (MeasuredDecay, FollowsTheSetDecayTime)
    {
        // The gain is designed for the average line length; the spread of lengths and the
        // damping shelf make the measured RT60 (from the energy decay's -5..-35 dB fall)
        // land within 10 % of the setting.
        constexpr double rate = 24000.0;
        Engine engine (rate);
        engine.reverb.setDamping (0.095f);
        engine.reverb.setDecayTime (GetParam().seconds);

        // At a steady rate the fall to -35 dB takes 35/60 of the decay time, about 0.58, so a
        // render of 1.2 decay times holds the whole measured stretch and a tail after it.
        const auto output = engine.render (TestSignals::impulse (2, static_cast<int> (rate * GetParam().seconds * 1.2)));
        const auto rt60 = SignalAnalysis::rt60FromT30 (output, rate);

        ASSERT_TRUE (rt60.has_value());
        EXPECT_NEAR (*rt60, GetParam().seconds, 0.1 * GetParam().seconds);
    }

    INSTANTIATE_TEST_SUITE_P (Settings, MeasuredDecay, ::testing::Values (
        DecayCase { "fiveSeconds", 5.0f },
        DecayCase { "twelveSeconds", 12.0f },
        DecayCase { "thirtySeconds", 30.0f }),
        [] (const auto& testInfo) { return std::string (testInfo.param.name); });

    TEST (AudioThread, ProcessAndStyleSettingsNeverAllocate)
    {
        if (! AllocationCounter::isAvailable())
            GTEST_SKIP() << "allocation counting is off in sanitizer builds";

        Engine engine;
        // Making the engine and the block allocates, so both exist before the counter starts.
        auto block = TestSignals::noise (2, 512);

        AllocationCounter allocations;
        for (int i = 0; i < 50; ++i)
        {
            engine.reverb.setDamping (i % 2 == 0 ? 0.08f : 0.095f);
            engine.reverb.setStereoWidth (i % 3 == 0 ? 1.3f : 0.9f);
            // Steps of one second are well past the hundredth that is ignored, so the setting
            // really changes on each pass until it reaches the 30 s cap at i = 25.
            engine.reverb.setDecayTime (5.0f + static_cast<float> (i));
            engine.reverb.reset();
            engine.reverb.process (block);
        }

        EXPECT_EQ (allocations.count(), 0u);
    }
}
