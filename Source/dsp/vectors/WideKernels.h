#pragma once

namespace orvant
{

/** The one place that decides whether the stages run their hand-written AVX2 kernels (each beside
    its four-wide or plain form, giving the same samples). A stage asks when it is made. */
namespace WideKernels
{
    /** Whether this build has the wide kernels and the processor runs AVX2. */
    bool available() noexcept;

    /** Whether stages made from now on run them: available, and not held back. */
    bool inUse() noexcept;

    /** For tests, which hold each form to the reference: stages made while the wide kernels are
        held back run their four-wide or plain forms instead. */
    void holdBack (bool shouldHoldBack) noexcept;

    /** Holds the wide kernels back for as long as it lives. */
    struct HeldBack
    {
        HeldBack() noexcept { holdBack (true); }
        ~HeldBack() { holdBack (false); }
    };
}

} // namespace orvant
