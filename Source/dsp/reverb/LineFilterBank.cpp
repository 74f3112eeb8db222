/*
 * Runs every delay line's samples through three second-order sections in series: low shelf, peak,
 * then high shelf. The design functions give one coefficient set per section, which setSection()
 * copies across the lanes, so all lines share a tone while each keeps its own filter states. A
 * chunk goes either to the AVX2 form or through a sample-major copy: transposed in, filtered one
 * sample of all lines at a time, transposed back. States carry over from chunk to chunk until
 * reset(), and new coefficients leave them alone.
 */
#include "LineFilterBank.h"
#include "dsp/primitives/PortableMath.h"
#include "dsp/primitives/FilterDesign.h"
#include "dsp/primitives/Finite.h"
#include "dsp/vectors/SimdRegisters.h"
#include "dsp/vectors/WideKernels.h"
#include "dsp/vectors/WideVectors.h"

#if ORVANT_SSE_KERNELS
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

#include <limits>

namespace orvant
{

#if ORVANT_SSE_KERNELS
namespace
{
    /** Four rows of four values, read at from[r], written as four columns at to[c]. */
    inline void transposeFourByFour (const std::array<const float*, 4>& from, const std::array<float*, 4>& to) noexcept
    {
        // All four rows are in registers before the first store, so the result would hold even if
        // a destination overlapped a source.
        __m128 r0 = _mm_loadu_ps (from[0]), r1 = _mm_loadu_ps (from[1]), r2 = _mm_loadu_ps (from[2]), r3 = _mm_loadu_ps (from[3]);
        _MM_TRANSPOSE4_PS (r0, r1, r2, r3);
        _mm_storeu_ps (to[0], r0);
        _mm_storeu_ps (to[1], r1);
        _mm_storeu_ps (to[2], r2);
        _mm_storeu_ps (to[3], r3);
    }
}
#endif

namespace reverb
{
    namespace
    {
        using Coefficients = juce::dsp::IIR::Coefficients<float>;

        constexpr float lowShelfHz = 1020.0f, peakHz = 2500.0f, dampingShelfHz = 3500.0f;
        constexpr float shelfQ = 0.707f, peakQ = 1.0f, unityGain = 1.0f;
        constexpr float fullDampingDb = -13.0f;
    }

    // The choice of kernel is made once here, so process() only tests a flag.
    LineFilterBank::LineFilterBank() : avx2 (WideKernels::inUse()) {}

    // The high shelf goes back to flat here, so a damping amount set earlier must be set again
    // afterwards. The filter states are not cleared; that takes reset().
    void LineFilterBank::prepare (double rate)
    {
        sampleRate = rate;
        setSection (lowShelf, Coefficients (FilterDesign::lowShelf (sampleRate, lowShelfHz, shelfQ, unityGain)));
        setSection (peak, Coefficients (FilterDesign::peak (sampleRate, peakHz, peakQ, unityGain)));
        dampingCoefficients = FilterDesign::shared (FilterDesign::highShelf (sampleRate, dampingShelfHz, shelfQ, unityGain));
        setSection (highShelf, *dampingCoefficients);
    }

    void LineFilterBank::setDamping (float amount)
    {
        // Linear in decibels: an amount of 0.5 gives -6.5 dB. jmap does not clamp, so an amount
        // outside 0 to 1 extrapolates.
        const float dB = juce::jmap (amount, 0.0f, 1.0f, 0.0f, fullDampingDb);
        const float gain = PortableMath::decibelsToGain (dB, -100.0f);
        const auto values = FilterDesign::highShelf (sampleRate, dampingShelfHz, shelfQ, gain);

        // Normalised by the framework into the set made in prepare: no allocation on the audio
        // thread, and the filters' state is kept.
        if (dampingCoefficients == nullptr)
            dampingCoefficients = new Coefficients (values);
        else
            *dampingCoefficients = values;

        // The lanes hold their own copies of the values, so rewriting the shared set has no effect
        // on the sound until it is copied here.
        setSection (highShelf, *dampingCoefficients);
    }

    // Each sample needs the last, so the filters run a lane per line, sample by sample.
    void LineFilterBank::process (ChunkLanes& lines, int count) noexcept
    {
#if ORVANT_AVX2_KERNELS
        if (avx2)
        {
            processAvx2 (lines, count);
            return;
        }
#endif

        processSampleBySample (lines, count);
    }

    void LineFilterBank::processSampleBySample (ChunkLanes& lines, int count) noexcept
    {
        const auto n = static_cast<size_t> (count);
        transpose (lines, linesBySample, n);

        // The guard comes before the sections because a NaN that reached the states would be fed
        // back into every later sample of its line. The second guard acts on the outgoing sample
        // only.
        for (size_t i = 0; i < n; ++i)
        {
            Vector& y = linesBySample[i];
            zeroNonFiniteLanes (y);
            process (y);
            zeroNonFiniteLanes (y);
        }

        transpose (linesBySample, lines, n);
    }

    void LineFilterBank::setSection (size_t section, const juce::dsp::IIR::Coefficients<float>& coefficients) noexcept
    {
        // Five values are read, so the set must be second-order: a first-order set holds only
        // three.
        const auto* c = coefficients.getRawCoefficients();
        auto& target = sections[section];
        target.b0.fill (c[0]);
        target.b1.fill (c[1]);
        target.b2.fill (c[2]);
        target.a1.fill (c[3]);
        target.a2.fill (c[4]);
    }

    void LineFilterBank::reset() noexcept
    {
        for (auto& section : sections)
        {
            section.state1.fill (0.0f);
            section.state2.fill (0.0f);
        }
    }

    void LineFilterBank::process (Vector& x) noexcept
    {
#if ORVANT_SSE_KERNELS
        // Four lanes at a time; a lane's sections run in the same order as one lane alone would.
        for (size_t g = 0; g < numLines; g += 4)
        {
            __m128 in = _mm_loadu_ps (&x[g]);

            // Each section leaves its output in the register that the next one reads as input.
            for (auto& f : sections)
            {
                __m128 s1 = _mm_loadu_ps (&f.state1[g]), s2 = _mm_loadu_ps (&f.state2[g]);
                biquadStep (in, s1, s2, _mm_loadu_ps (&f.b0[g]), _mm_loadu_ps (&f.b1[g]), _mm_loadu_ps (&f.b2[g]),
                            _mm_loadu_ps (&f.a1[g]), _mm_loadu_ps (&f.a2[g]));
                _mm_storeu_ps (&f.state1[g], s1);
                _mm_storeu_ps (&f.state2[g], s2);
            }

            _mm_storeu_ps (&x[g], in);
        }
#else
        for (auto& f : sections)
        {
            for (size_t l = 0; l < numLines; ++l)
            {
                const float in = x[l];
                const float out = (f.b0[l] * in) + f.state1[l];
                // state1 takes the old state2, so it must be updated first. With b = 1, 0.5, 0.25
                // and a1 = a2 = 0, an input of 1, 0, 0 comes out as 1, 0.5, 0.25.
                f.state1[l] = (f.b1[l] * in) - (f.a1[l] * out) + f.state2[l];
                f.state2[l] = (f.b2[l] * in) - (f.a2[l] * out);
                x[l] = out;
            }
        }
#endif
    }

    void LineFilterBank::transpose (const ChunkLanes& lanes, SamplesOfLanes& samples, size_t count) noexcept
    {
        size_t i = 0;

#if ORVANT_SSE_KERNELS
        // For a count of 10, blocks start at 0 and 4, and samples 8 and 9 are left to the loop
        // below. Comparing i + 4 with count avoids the unsigned wrap of count - 4 on short chunks.
        for (; i + 4 <= count; i += 4)
            for (size_t l = 0; l < numLines; l += 4)
                transposeFourByFour ({ &lanes[l][i], &lanes[l + 1][i], &lanes[l + 2][i], &lanes[l + 3][i] },
                                     { &samples[i][l], &samples[i + 1][l], &samples[i + 2][l], &samples[i + 3][l] });
#endif

        for (; i < count; ++i)
            for (size_t l = 0; l < numLines; ++l)
                samples[i][l] = lanes[l][i];
    }

    void LineFilterBank::transpose (const SamplesOfLanes& samples, ChunkLanes& lanes, size_t count) noexcept
    {
        size_t i = 0;

#if ORVANT_SSE_KERNELS
        for (; i + 4 <= count; i += 4)
            for (size_t l = 0; l < numLines; l += 4)
                transposeFourByFour ({ &samples[i][l], &samples[i + 1][l], &samples[i + 2][l], &samples[i + 3][l] },
                                     { &lanes[l][i], &lanes[l + 1][i], &lanes[l + 2][i], &lanes[l + 3][i] });
#endif

        // Samples from count onwards are not written, so the lanes keep what they held there.
        for (; i < count; ++i)
            for (size_t l = 0; l < numLines; ++l)
                lanes[l][i] = samples[i][l];
    }

    void LineFilterBank::zeroNonFiniteLanes (Vector& x) noexcept
    {
#if ORVANT_SSE_KERNELS
        for (size_t g = 0; g < numLines; g += 4)
        {
            __m128 v = _mm_loadu_ps (&x[g]);
            Simd::zeroNonFinite (v); // x[l] = finiteOrZero (x[l])
            _mm_storeu_ps (&x[g], v);
        }
#else
        for (auto& value : x)
            value = finiteOrZero (value);
#endif
    }
}

} // namespace orvant
