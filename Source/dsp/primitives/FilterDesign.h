#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>

namespace orvant
{

/** The biquads' coefficients { b0, b1, b2, a0, a1, a2 }, made as JUCE 7.0.5's IIR coefficient
    makers make them, operation for operation in float, but with PortableMath's sine, cosine and
    tangent in place of the C library's: the same coefficients from every C library and JUCE
    version. JUCE's Coefficients take them as they are (and divide through by a0). */
namespace FilterDesign
{
    using Biquad = std::array<float, 6>;

    /** JUCE's default Q, a Butterworth response. */
    inline constexpr float butterworthQ = 0.70710678118654752440f;

    Biquad lowPass (double sampleRate, float frequency, float q = butterworthQ) noexcept;
    Biquad highPass (double sampleRate, float frequency, float q = butterworthQ) noexcept;
    Biquad allPass (double sampleRate, float frequency, float q = butterworthQ) noexcept;
    Biquad notch (double sampleRate, float frequency, float q = butterworthQ) noexcept;
    Biquad peak (double sampleRate, float frequency, float q, float gainFactor) noexcept;
    Biquad lowShelf (double sampleRate, float cutOffFrequency, float q, float gainFactor) noexcept;
    Biquad highShelf (double sampleRate, float cutOffFrequency, float q, float gainFactor) noexcept;

    /** A shared set of those coefficients, for filters that hold one; allocates. */
    inline juce::dsp::IIR::Coefficients<float>::Ptr shared (const Biquad& values)
    {
        return new juce::dsp::IIR::Coefficients<float> (values);
    }
}

} // namespace orvant
