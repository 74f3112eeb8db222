#pragma once

// The saturation envelope's step, written once for the segments' four-wide and eight-wide runs.
#include "SaturationProcessor.h"
#include "dsp/vectors/SimdRegisters.h"

#if ORVANT_SSE_KERNELS
namespace orvant
{

template <typename Register>
inline void SaturationProcessor::clipLimitsOf (const Register& drive, const Register& positiveScale, const Register& negativeScale,
                                               Register& positiveLimit, Register& negatedNegativeLimit) noexcept
{
    Register unity, perDrive, atUnityDrive, minimum;
    Simd::fill (unity, 1.0f);
    Simd::fill (perDrive, thresholdPerDrive);
    Simd::fill (atUnityDrive, thresholdAtUnityDrive);
    Simd::fill (minimum, minimumThreshold);

    // threshold = std::max (minimumThreshold, thresholdAtUnityDrive - (d - 1) * thresholdPerDrive),
    // which is v where minimumThreshold < v: maxps (v, minimum).
    Register threshold;
    Simd::max (threshold, atUnityDrive - (drive - unity) * perDrive, minimum);

    // clipLimits: the hue raises one side's limit above the threshold.
    positiveLimit = threshold * positiveScale;
    negatedNegativeLimit = -(threshold * negativeScale);
}

template <typename Register>
inline void SaturationProcessor::stepSegments (Register& state, const Register& x, const Register& drive, const Register& positiveLimit,
                                               const Register& negatedNegativeLimit) noexcept
{
    Register memory, input, base, growth, gain, clipped, smoothed;
    Simd::fill (memory, envelopeMemory);
    Simd::fill (input, envelopeInput);
    Simd::fill (base, baseDrive);
    Simd::fill (growth, envelopeDrive);
    Simd::fill (gain, curveGain);
    Simd::fill (clipped, clippedShare);
    Simd::fill (smoothed, envelopeShare);

    Register e = memory * state * state + input * x * x; // e = sqrt (memory state² + input x²)
    Simd::sqrtInPlace (e);
    const Register k = drive * (base + growth * e); // k = d (baseDrive + envelopeDrive e)
    const Register y = x * k * gain;                // y = x k curveGain

    // z = max (-negativeLimit, min (positiveLimit, y)), as minps and maxps give it, NaN included.
    Register belowTop, z;
    Simd::min (belowTop, positiveLimit, y);
    Simd::max (z, negatedNegativeLimit, belowTop);
    state = clipped * z + smoothed * e; // state = clippedShare z + envelopeShare e
}

} // namespace orvant
#endif
