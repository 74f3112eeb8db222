/*
 * Tells callers whether to use AVX2 kernels: compiled in, supported by the processor and not
 * switched off.
 */
#include "WideKernels.h"
#include "WideVectors.h"

#include <atomic>

namespace orvant
{

namespace
{
    std::atomic<bool> avx2Disabled { false };
}

namespace WideKernels
{
    bool available() noexcept
    {
#if ORVANT_AVX2_KERNELS
        // Static, so the processor is queried on the first call only.
        static const bool processorRunsAvx2 = __builtin_cpu_supports ("avx2") != 0;
        return processorRunsAvx2;
#else
        return false;
#endif
    }

    bool inUse() noexcept { return available() && ! avx2Disabled.load(); }

    void setAvx2Disabled (bool shouldDisable) noexcept { avx2Disabled.store (shouldDisable); }
}

} // namespace orvant
