/*
 * Turns a frequency, Q and, where taken, a linear gain into six biquad coefficients by pure
 * arithmetic, keeping no state between calls. The low-pass, high-pass, all-pass and notch start
 * from the prewarped tangent and scale by c1, so their a0 is already 1. The peak and both shelves
 * start from the angle's sine and cosine and leave a0 unscaled, to be divided out later.
 * Regrouping a sum or product can change the last bits of a result.
 */
#include "FilterDesign.h"

#include "PortableMath.h"

#include <cmath>

namespace orvant
{

namespace
{
    constexpr float pi = 3.141592653589793238f; // juce::MathConstants<float>::pi

    /** tan (pi f / fs), the bilinear transform's prewarped frequency. */
    float prewarped (double sampleRate, float frequency) noexcept
    {
        // Meant for frequencies above zero and below half the rate: at zero the tangent is zero
        // and 1 / n is infinite, and just past half it turns negative.
        return PortableMath::tan (pi * frequency / static_cast<float> (sampleRate));
    }

    /** 2 pi f / fs, with f at least 2 Hz, as the shelves and the peak take it. */
    float angularFrequency (double sampleRate, float frequency) noexcept
    {
        // The floor keeps the sine, and the bandwidth term made from it, off zero: 0 Hz at 48 kHz
        // becomes about 0.00026 radians.
        return (2 * pi * juce::jmax (frequency, 2.0f)) / static_cast<float> (sampleRate);
    }

    /** What both shelves are made of, in the order JUCE 7.0.5 computes them. */
    struct ShelfTerms
    {
        // Filled and unpacked by position, so a new order here must be matched in shelfTerms() and
        // both shelves.
        float A, aminus1, aplus1, coso, beta, aminus1TimesCoso;
    };

    ShelfTerms shelfTerms (double sampleRate, float cutOffFrequency, float q, float gainFactor) noexcept
    {
        // A negative gain makes the root NaN, which compares false, so jmax keeps its first
        // argument, zero.
        const auto A = juce::jmax (0.0f, std::sqrt (gainFactor));
        const auto aminus1 = A - 1;
        const auto aplus1 = A + 1;
        const auto omega = angularFrequency (sampleRate, cutOffFrequency);
        const auto coso = PortableMath::cos (omega);
        const auto beta = PortableMath::sin (omega) * std::sqrt (A) / q;
        const auto aminus1TimesCoso = aminus1 * coso;
        return { A, aminus1, aplus1, coso, beta, aminus1TimesCoso };
    }
}

namespace FilterDesign
{
    Biquad lowPass (double sampleRate, float frequency, float q) noexcept
    {
        const auto n = 1 / prewarped (sampleRate, frequency);
        const auto nSquared = n * n;
        const auto invQ = 1 / q;
        const auto c1 = 1 / (1 + invQ * n + nSquared);

        // At a quarter of the rate n is 1; with the default Q c1 is about 0.293, giving 0.293,
        // 0.586, 0.293, 1, 0, 0.172: unity gain at DC.
        return { c1, c1 * 2, c1, 1, c1 * 2 * (1 - nSquared), c1 * (1 - invQ * n + nSquared) };
    }

    Biquad highPass (double sampleRate, float frequency, float q) noexcept
    {
        // The tangent itself, not its inverse as in lowPass(), which mirrors the response and
        // flips the sign inside a1.
        const auto n = prewarped (sampleRate, frequency);
        const auto nSquared = n * n;
        const auto invQ = 1 / q;
        const auto c1 = 1 / (1 + invQ * n + nSquared);

        return { c1, c1 * -2, c1, 1, c1 * 2 * (nSquared - 1), c1 * (1 - invQ * n + nSquared) };
    }

    Biquad allPass (double sampleRate, float frequency, float q) noexcept
    {
        const auto n = 1 / prewarped (sampleRate, frequency);
        const auto nSquared = n * n;
        const auto invQ = 1 / q;
        const auto c1 = 1 / (1 + invQ * n + nSquared);
        const auto b0 = c1 * (1 - n * invQ + nSquared);
        const auto b1 = c1 * 2 * (1 - nSquared);

        // The numerator is the denominator reversed, so the magnitude is 1 at every frequency and
        // only phase changes.
        return { b0, b1, 1, 1, b1, b0 };
    }

    Biquad notch (double sampleRate, float frequency, float q) noexcept
    {
        const auto n = 1 / prewarped (sampleRate, frequency);
        const auto nSquared = n * n;
        const auto invQ = 1 / q;
        const auto c1 = 1 / (1 + n * invQ + nSquared);
        const auto b0 = c1 * (1 + nSquared);
        const auto b1 = 2 * c1 * (1 - nSquared);

        return { b0, b1, b0, 1, b1, c1 * (1 - n * invQ + nSquared) };
    }

    Biquad peak (double sampleRate, float frequency, float q, float gainFactor) noexcept
    {
        const auto A = juce::jmax (0.0f, std::sqrt (gainFactor));
        const auto omega = angularFrequency (sampleRate, frequency);
        const auto alpha = PortableMath::sin (omega) / (q * 2);
        const auto c2 = -2 * PortableMath::cos (omega);
        const auto alphaTimesA = alpha * A;
        const auto alphaOverA = alpha / A;

        // The gain is split as A above and 1 / A below, so the centre gets A squared: a gain of 4
        // gives A = 2 and 2 / 0.5 = 4. It must be above zero, as alpha is divided by A.
        return { 1 + alphaTimesA, c2, 1 - alphaTimesA, 1 + alphaOverA, c2, 1 - alphaOverA };
    }

    Biquad lowShelf (double sampleRate, float cutOffFrequency, float q, float gainFactor) noexcept
    {
        const auto [A, aminus1, aplus1, coso, beta, aminus1TimesCoso] = shelfTerms (sampleRate, cutOffFrequency, q, gainFactor);

        return { A * (aplus1 - aminus1TimesCoso + beta),
                 A * 2 * (aminus1 - aplus1 * coso),
                 A * (aplus1 - aminus1TimesCoso - beta),
                 aplus1 + aminus1TimesCoso + beta,
                 -2 * (aminus1 + aplus1 * coso),
                 aplus1 + aminus1TimesCoso - beta };
    }

    Biquad highShelf (double sampleRate, float cutOffFrequency, float q, float gainFactor) noexcept
    {
        const auto [A, aminus1, aplus1, coso, beta, aminus1TimesCoso] = shelfTerms (sampleRate, cutOffFrequency, q, gainFactor);

        // lowShelf() with the signs of the cosine terms flipped, moving the full gain from DC to
        // half the rate.
        return { A * (aplus1 + aminus1TimesCoso + beta),
                 A * -2 * (aminus1 + aplus1 * coso),
                 A * (aplus1 + aminus1TimesCoso - beta),
                 aplus1 - aminus1TimesCoso + beta,
                 2 * (aminus1 - aplus1 * coso),
                 aplus1 - aminus1TimesCoso - beta };
    }
}

} // namespace orvant
