#pragma once

#include <juce_dsp/juce_dsp.h>

#include <initializer_list>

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

private:
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float state1 = 0.0f, state2 = 0.0f;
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
