#include "WideKernels.h"
#include "WideVectors.h"

#include <atomic>

namespace orvant
{

namespace
{
    std::atomic<bool> heldBack { false };
}

namespace WideKernels
{
    bool available() noexcept
    {
#if ORVANT_AVX2_KERNELS
        static const bool processorRunsAvx2 = __builtin_cpu_supports ("avx2") != 0;
        return processorRunsAvx2;
#else
        return false;
#endif
    }

    bool inUse() noexcept { return available() && ! heldBack.load(); }

    void holdBack (bool shouldHoldBack) noexcept { heldBack.store (shouldHoldBack); }
}

} // namespace orvant
