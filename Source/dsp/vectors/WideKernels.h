#pragma once

namespace orvant
{

/** The one place that decides whether the stages run their hand-written AVX2 kernels (each beside
    its four-wide or plain form, giving the same samples). A stage asks when it is made. */
namespace WideKernels
{
    /** Whether this build has the wide kernels and the processor runs AVX2. */
    bool available() noexcept;

    /** Whether stages made from now on run them: available, and AVX2 dispatch not turned off. */
    bool inUse() noexcept;

    /** For tests, which hold each form to the reference: stages made while AVX2 dispatch is turned
        off run their four-wide or plain forms instead. */
    void setAvx2Disabled (bool shouldDisable) noexcept;

    /** Turns AVX2 dispatch off for as long as it lives. */
    struct ScopedAvx2Disabled
    {
        ScopedAvx2Disabled() noexcept { setAvx2Disabled (true); }
        ~ScopedAvx2Disabled() { setAvx2Disabled (false); }
    };
}

} // namespace orvant
