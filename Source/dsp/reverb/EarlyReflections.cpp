/*
 * Turns the pre-delayed mono input into a sparse stereo pattern of early echoes. Preparing sizes
 * one ring, derives a left and a right tap per reflection from it and notes the shortest tap,
 * which block processing hands to the ring. Each block is written into that ring, and a functor
 * called back for runs of it adds every tap's delayed, scaled signal to the two outputs. The
 * low-pass is set up and cleared here but not applied in the block: the caller runs it over the
 * outputs afterwards.
 */
#include "EarlyReflections.h"
#include "dsp/primitives/FilterDesign.h"
#include "dsp/vectors/WideVectors.h"

#include <limits>

namespace orvant
{

namespace reverb
{
    namespace
    {
        constexpr float longestSeconds = 0.015f;
        constexpr float lowPassHz = 6000.0f;
    }

    void EarlyReflections::Reflection::prepareRing (DelayRing& sharedRing, double sampleRate)
    {
        sharedRing.setMaximumDelay (static_cast<int> (static_cast<double> (longestSeconds) * sampleRate), maximumChunkSamples);
    }

    // Times arrive in milliseconds and become fractional sample delays: 0.3 ms at 48 kHz is 14.4
    // samples, a read between the samples 14 and 15 back. The taps belong to this rate, so a new
    // sample rate needs new ones.
    void EarlyReflections::Reflection::prepare (const DelayRing& sharedRing, double sampleRate, float leftMs, float rightMs,
                                                float leftGainIn, float rightGainIn)
    {
        const auto rate = static_cast<float> (sampleRate);
        leftTap = sharedRing.tapAt (leftMs * rate / 1000.0f);
        rightTap = sharedRing.tapAt (rightMs * rate / 1000.0f);
        leftGain = leftGainIn;
        rightGain = rightGainIn;
    }

    void EarlyReflections::prepare (double sampleRate)
    {
        Reflection::prepareRing (ring, sampleRate);
        // Starts the search from the largest float's tap, so that the pattern's own taps can
        // replace it. Only whole samples are compared, as the fraction merely leans towards the
        // older neighbour.
        shortestTap = ring.tapAt (std::numeric_limits<float>::max());

        for (size_t j = 0; j < numReflections; ++j)
        {
            auto& reflection = reflections[j];
            reflection.prepare (ring, sampleRate, pattern[0][j], pattern[1][j], pattern[2][j], pattern[3][j]);

            for (const auto& tap : { reflection.leftTap, reflection.rightTap })
                if (tap.whole < shortestTap.whole)
                    shortestTap = tap;
        }

        lowPass.setCoefficients (juce::dsp::IIR::Coefficients<float> (FilterDesign::lowPass (sampleRate, lowPassHz)));
    }

    void EarlyReflections::reset() noexcept
    {
        // Both hold past input: the ring would replay old echoes, and the filter's state would
        // ring on into the next sound.
        ring.clear();
        lowPass.reset();
    }

    // A functor, not a lambda: a lambda's body is a function of its own, built for the baseline
    // processor unless the compiler inlines it, where this one is forced inline into process's build.
    struct EarlyReflections::AddReflections
    {
        const EarlyReflections& early;
        float* left;
        float* right;

        forcedinline void operator() (size_t from, int offset, int run) const noexcept
        {
            // The offset puts each run at its own place in the block; both sides read the same
            // ring positions.
            addSide<true> (left + offset, from, run);
            addSide<false> (right + offset, from, run);
        }

        /** One side's taps, a few at a time, each in the reflections' order. */
        template <bool leftSide>
        static const DelayRing::Tap& tapOf (const Reflection& reflection) noexcept
        {
            return leftSide ? reflection.leftTap : reflection.rightTap;
        }

        template <bool leftSide>
        static float gainOf (const Reflection& reflection) noexcept
        {
            return leftSide ? reflection.leftGain : reflection.rightGain;
        }

        template <bool leftSide>
        forcedinline void addSide (float* sum, size_t from, int run) const noexcept
        {
            constexpr size_t atOnce = DelayRing::runsAtOnce;
            // The loop below has no remainder pass, so a reflection count that does not divide
            // evenly would index past the last reflection.
            static_assert (numReflections % atOnce == 0);

            for (size_t group = 0; group < numReflections; group += atOnce)
            {
                std::array<const float*, atOnce> newest;
                std::array<float, atOnce> fractions, gains;
                bool straight = true;

                for (size_t r = 0; r < atOnce; ++r)
                {
                    const auto& reflection = early.reflections[group + r];
                    newest[r] = early.ring.straightRead (tapOf<leftSide> (reflection), from, run);
                    // A null pointer means this tap has no single straight run here; one such tap
                    // sends its whole group to the tap-by-tap path.
                    straight = straight && newest[r] != nullptr;
                    fractions[r] = tapOf<leftSide> (reflection).fraction;
                    gains[r] = gainOf<leftSide> (reflection);
                }

                if (straight)
                {
                    DelayRing::addInterpolatedRuns (newest, fractions, gains, sum, run);
                    continue;
                }

                for (size_t r = 0; r < atOnce; ++r)
                {
                    const auto& reflection = early.reflections[group + r];
                    early.ring.addTap (tapOf<leftSide> (reflection), from, gainOf<leftSide> (reflection), sum, run);
                }
            }
        }
    };

    ORVANT_WIDE_VECTORS void EarlyReflections::process (const float* in, float* __restrict left, float* __restrict right, int count) noexcept
    {
        const auto n = static_cast<size_t> (count);
        // The taps add to what is there, so both sides must start from zero.
        std::fill_n (left, n, 0.0f);
        std::fill_n (right, n, 0.0f);

        ring.writeAndRead (in, count, shortestTap, AddReflections { *this, left, right });
    }
}

} // namespace orvant
