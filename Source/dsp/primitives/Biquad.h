#pragma once

#include <juce_dsp/juce_dsp.h>

#include "dsp/vectors/SampleVectors.h"
#include "dsp/vectors/WideVectors.h"

#include <algorithm>
#include <array>
#include <initializer_list>

#if ORVANT_SSE_KERNELS
#include <immintrin.h>
#endif

namespace orvant
{

#if ORVANT_SSE_KERNELS
/** left and right in a register's two lowest lanes, the others zero. Built from single loads: a
    pair set as one (VMOVQ between registers) stops valgrind, which the instruction counts are
    measured under. */
forcedinline __m128 lowPair (float left, float right) noexcept
{
    return _mm_unpacklo_ps (_mm_set_ss (left), _mm_set_ss (right));
}
#endif

/** A second-order filter that computes for each sample exactly what the framework's IIR filter
    computes (transposed direct form II, the same operations in the same order), without its
    per-call order check and indirections. The coefficients are copied from the framework's
    normalised set (b0, b1, b2, a1, a2), so the stages keep designing them with the framework. */
class Biquad
{
public:
    void setCoefficients (const juce::dsp::IIR::Coefficients<float>& coefficients) noexcept
    {
        const auto* c = coefficients.getRawCoefficients();
        b0 = c[0];
        b1 = c[1];
        b2 = c[2];
        a1 = c[3];
        a2 = c[4];
    }

    void reset() noexcept { state1 = state2 = 0.0f; }

    float processSample (float in) noexcept
    {
        const float out = (b0 * in) + state1;
        state1 = (b1 * in) - (a1 * out) + state2;
        state2 = (b2 * in) - (a2 * out);
        return out;
    }

#if ORVANT_SSE_KERNELS
    /** Runs count samples through first and then second, in place: a two-stage pipeline in one
        register, lane 0 first on sample i beside lane 1 second on sample i - 1, so that one
        register's operations serve both filters. Each computes what its processSample would. */
    static void processInSeries (Biquad& first, Biquad& second, float* samples, size_t count) noexcept
    {
        if (count == 0)
            return;

        // Filling: first alone on the first sample.
        __m128 out = _mm_set_ss (first.processSample (samples[0]));

        const __m128 c0 = lowPair (first.b0, second.b0), c1 = lowPair (first.b1, second.b1), c2 = lowPair (first.b2, second.b2);
        const __m128 d1 = lowPair (first.a1, second.a1), d2 = lowPair (first.a2, second.a2);
        __m128 s1 = lowPair (first.state1, second.state1), s2 = lowPair (first.state2, second.state2);

        // Unrolled, the loop's own counting is spread over four samples.
#if defined(__clang__)
        _Pragma ("clang loop unroll_count(4)")
#elif defined(__GNUC__)
        _Pragma ("GCC unroll 4")
#endif
            for (size_t i = 1; i < count; ++i)
        {
            out = _mm_unpacklo_ps (_mm_load_ss (samples + i), out); // (first's input, second's input)
            biquadStep (out, s1, s2, c0, c1, c2, d1, d2);
            _mm_store_ss (samples + i - 1, _mm_shuffle_ps (out, out, _MM_SHUFFLE (1, 1, 1, 1)));
        }

        first.state1 = _mm_cvtss_f32 (s1);
        first.state2 = _mm_cvtss_f32 (s2);
        second.state1 = _mm_cvtss_f32 (_mm_shuffle_ps (s1, s1, _MM_SHUFFLE (1, 1, 1, 1)));
        second.state2 = _mm_cvtss_f32 (_mm_shuffle_ps (s2, s2, _MM_SHUFFLE (1, 1, 1, 1)));

        // Draining: second alone on the last sample.
        samples[count - 1] = second.processSample (_mm_cvtss_f32 (out));
    }
#endif

private:
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float state1 = 0.0f, state2 = 0.0f;
};

/** Independent second-order filters side by side, one per lane of a SIMD register: each lane
    computes exactly what a Biquad computes, in the same order. */
class BiquadLanes
{
public:
#if JUCE_USE_SIMD && ! ORVANT_PLAIN_KERNELS
    using Lanes = juce::dsp::SIMDRegister<float>;
#else
    /** Where the framework has no SIMD register: four plain floats with the same operations. */
    struct Lanes
    {
        std::array<float, 4> value;
        static Lanes expand (float x) noexcept
        {
            Lanes r;
            r.value.fill (x);
            return r;
        }
        static Lanes fromRawArray (const float* a) noexcept
        {
            Lanes r;
            std::copy_n (a, 4, r.value.begin());
            return r;
        }
        void copyToRawArray (float* a) const noexcept { std::copy_n (value.begin(), 4, a); }
        void set (size_t i, float x) noexcept { value[i] = x; }
        Lanes operator+ (Lanes o) const noexcept
        {
            Lanes r;
            for (size_t i = 0; i < 4; ++i)
                r.value[i] = value[i] + o.value[i];
            return r;
        }
        Lanes operator- (Lanes o) const noexcept
        {
            Lanes r;
            for (size_t i = 0; i < 4; ++i)
                r.value[i] = value[i] - o.value[i];
            return r;
        }
        Lanes operator* (Lanes o) const noexcept
        {
            Lanes r;
            for (size_t i = 0; i < 4; ++i)
                r.value[i] = value[i] * o.value[i];
            return r;
        }
    };
#endif

    static constexpr size_t numLanes = sizeof (Lanes) / sizeof (float);
    static_assert (numLanes >= 4, "the stages put up to four filters side by side");

    void setCoefficients (size_t lane, const juce::dsp::IIR::Coefficients<float>& coefficients) noexcept
    {
        const auto* c = coefficients.getRawCoefficients();
        b0.set (lane, c[0]);
        b1.set (lane, c[1]);
        b2.set (lane, c[2]);
        a1.set (lane, c[3]);
        a2.set (lane, c[4]);
    }

    void reset() noexcept { state1 = state2 = Lanes::expand (0.0f); }

    /** One sample for every lane, as plain values. */
    struct alignas (sizeof (Lanes)) Values
    {
        std::array<float, numLanes> lane {};
        float& operator[] (size_t i) noexcept { return lane[i]; }
        float operator[] (size_t i) const noexcept { return lane[i]; }
    };

    Values processSample (const Values& in) noexcept
    {
        Values out;
        processSample (toLanes (in)).copyToRawArray (out.lane.data());
        return out;
    }

    /** Builds the register from the values in registers where it can: loading it from four
        separate stores would stall the processor until they reach the cache. */
    static Lanes toLanes (const Values& values) noexcept
    {
#if ORVANT_SSE_KERNELS && ! defined(__AVX2__)
        return Lanes::fromNative (_mm_setr_ps (values[0], values[1], values[2], values[3]));
#else
        return Lanes::fromRawArray (values.lane.data());
#endif
    }

    Lanes processSample (Lanes in) noexcept
    {
        const Lanes out = (b0 * in) + state1;
        state1 = (b1 * in) - (a1 * out) + state2;
        state2 = (b2 * in) - (a2 * out);
        return out;
    }

#if ORVANT_SSE_KERNELS && JUCE_USE_SIMD && ! ORVANT_PLAIN_KERNELS
    /** The filters held in registers through a run of samples (a loop of several filters would
        otherwise load and store their states at every sample); the same operations in the same
        order. Taken with hold(), handed back with release(). */
    struct Held
    {
        __m128 b0, b1, b2, a1, a2, state1, state2;

        __m128 processSample (__m128 in) noexcept
        {
            biquadStep (in, state1, state2, b0, b1, b2, a1, a2);
            return in;
        }
    };

    Held hold() const noexcept { return { b0.value, b1.value, b2.value, a1.value, a2.value, state1.value, state2.value }; }

    void release (const Held& held) noexcept
    {
        state1 = Lanes::fromNative (held.state1);
        state2 = Lanes::fromNative (held.state2);
    }
#endif

private:
    Lanes b0 = Lanes::expand (1.0f), b1 = Lanes::expand (0.0f), b2 = Lanes::expand (0.0f);
    Lanes a1 = Lanes::expand (0.0f), a2 = Lanes::expand (0.0f);
    Lanes state1 = Lanes::expand (0.0f), state2 = Lanes::expand (0.0f);
};

/** One filter design run on a left and a right signal side by side in one register: each side
    computes exactly what a Biquad computes. */
class StereoBiquad
{
public:
    void setCoefficients (const juce::dsp::IIR::Coefficients<float>& coefficients) noexcept
    {
        const auto* c = coefficients.getRawCoefficients();
        std::copy_n (c, numCoefficients, coefficient.begin());
    }

    void reset() noexcept
    {
        state1.fill (0.0f);
        state2.fill (0.0f);
    }

    /** The filter held in registers through samples taken one at a time, so that a caller's loop
        can run it beside a chain of its own and each fill the other's waits; the same operations
        as process(). Taken with hold(), handed back with release(). */
    struct Held
    {
#if ORVANT_SSE_KERNELS
        __m128 b0, b1, b2, a1, a2, state1, state2;

        forcedinline void processSample (float& left, float& right) noexcept
        {
            __m128 out = _mm_unpacklo_ps (_mm_load_ss (&left), _mm_load_ss (&right)); // (left, right, 0, 0)
            biquadStep (out, state1, state2, b0, b1, b2, a1, a2);
            _mm_store_ss (&left, out);
            _mm_store_ss (&right, _mm_shuffle_ps (out, out, _MM_SHUFFLE (1, 1, 1, 1)));
        }
#else
        float b0, b1, b2, a1, a2;
        std::array<float, 4> state1, state2;

        forcedinline void processSample (float& left, float& right) noexcept
        {
            left = processSide (left, 0);
            right = processSide (right, 1);
        }

        forcedinline float processSide (float in, size_t side) noexcept
        {
            const float out = (b0 * in) + state1[side];
            state1[side] = (b1 * in) - (a1 * out) + state2[side];
            state2[side] = (b2 * in) - (a2 * out);
            return out;
        }
#endif
    };

    Held hold() const noexcept
    {
#if ORVANT_SSE_KERNELS
        return { _mm_set1_ps (coefficient[0]), _mm_set1_ps (coefficient[1]), _mm_set1_ps (coefficient[2]),
                 _mm_set1_ps (coefficient[3]), _mm_set1_ps (coefficient[4]),
                 _mm_load_ps (state1.data()), _mm_load_ps (state2.data()) };
#else
        return { coefficient[0], coefficient[1], coefficient[2], coefficient[3], coefficient[4], state1, state2 };
#endif
    }

    void release (const Held& held) noexcept
    {
#if ORVANT_SSE_KERNELS
        _mm_store_ps (state1.data(), held.state1);
        _mm_store_ps (state2.data(), held.state2);
#else
        state1 = held.state1;
        state2 = held.state2;
#endif
    }

    /** Filters count samples of each side in place. */
    void process (float* left, float* right, int count) noexcept
    {
        auto held = hold();

        for (size_t i = 0; i < static_cast<size_t> (count); ++i)
            held.processSample (left[i], right[i]);

        release (held);
    }

private:
    static constexpr size_t numCoefficients = 5; // b0, b1, b2, a1, a2, normalised
    std::array<float, numCoefficients> coefficient { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f };
    alignas (16) std::array<float, 4> state1 {}, state2 {}; // left, right, and two unused lanes
};

/** Gives filters one coefficient set and clears their state, as preparing the framework's filters does. */
inline void prepareWith (std::initializer_list<Biquad*> filters, const juce::dsp::IIR::Coefficients<float>& coefficients) noexcept
{
    for (auto* filter : filters)
    {
        filter->setCoefficients (coefficients);
        filter->reset();
    }
}

} // namespace orvant
