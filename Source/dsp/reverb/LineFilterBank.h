#pragma once

#include "Lanes.h"

#include <juce_dsp/juce_dsp.h>

namespace orvant
{

namespace reverb
{
    /** The loop lines' fixed tone filters (a low shelf, a peak and the damping high shelf on every
        line) as one bank with a lane per line. Each lane computes exactly what the framework's
        second-order filter (transposed direct form II) computes, so the sixteen lanes can run side
        by side. A line's sample that is NaN or infinite, going in or coming out, counts as zero. */
    class LineFilterBank
    {
    public:
        enum SectionIndex : size_t
        {
            lowShelf,
            peak,
            highShelf,
            numSections
        };

        LineFilterBank();

        /** Sets the sections for the rate, the damping shelf flat; allocates. */
        void prepare (double sampleRate);
        /** How far the high shelf cuts: 0 leaves it flat, 1 takes 13 dB off. Allocates only
            before the first prepare. */
        void setDamping (float amount);
        void reset() noexcept;

        /** count samples of every line through its sections, in place. */
        void process (ChunkLanes& lines, int count) noexcept;

        /** One sample of every line through its sections, in place, without the guards. */
        void process (Vector& x) noexcept;

    private:
        struct Section
        {
            Vector b0 {}, b1 {}, b2 {}, a1 {}, a2 {};
            Vector state1 {}, state2 {};
        };

        /** Sets a section's coefficients on every line: the framework's normalised b0, b1, b2, a1, a2. */
        void setSection (size_t section, const juce::dsp::IIR::Coefficients<float>& coefficients) noexcept;

        /** Sample by sample, a lane per line, through a copy of the chunk transposed to sample-major. */
        void processSampleBySample (ChunkLanes& lines, int count) noexcept;
        static void zeroNonFiniteLanes (Vector& x) noexcept;
        static void transpose (const ChunkLanes& lanes, SamplesOfLanes& samples, size_t count) noexcept;
        static void transpose (const SamplesOfLanes& samples, ChunkLanes& lanes, size_t count) noexcept;

        /** The same arithmetic with AVX2, on the lines in place (LineFilterBankAvx2.cpp). */
        void processAvx2 (ChunkLanes& lines, int count) noexcept;

        std::array<Section, numSections> sections;
        double sampleRate = 44100.0;
        juce::dsp::IIR::Coefficients<float>::Ptr dampingCoefficients; // made in prepare, rewritten in place
        bool avx2 = false;                                            // chosen when made, as every stage chooses
        SamplesOfLanes linesBySample {};
    };
}

} // namespace orvant
