#pragma once

namespace orvant
{

/** The elementary functions the samples depend on (filter coefficients, gains from decibels,
    decay gains, grain windows), computed by our own code with a fixed sequence of double
    operations and rounded once to float. The C library's are not the same from one version to
    the next (glibc 2.41's tanf, for one, gives other last bits than 2.36's), and a render must be
    the same file on every machine.

    Each result is the float nearest the true value but in rare cases a last bit apart. The
    trigonometric functions are accurate for |x| up to 2^20; past that, and for NaN and
    infinity, they give NaN. */
namespace PortableMath
{
    float sin (float x) noexcept;
    float cos (float x) noexcept;
    float tan (float x) noexcept;

    /** e^x: infinity above the float range, zero below it, NaN for NaN. */
    float exp (float x) noexcept;

    /** 10^(dB / 20), or zero at and below minusInfinityDb: juce::Decibels::decibelsToGain's
        rule, with its dB * 0.05 made in float as it makes it. */
    float decibelsToGain (float dB, float minusInfinityDb = -100.0f) noexcept;
}

} // namespace orvant
