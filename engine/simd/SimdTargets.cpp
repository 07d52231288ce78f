#include "engine/simd/SimdTargets.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engine/simd/SimdTargets.cpp"
#include <hwy/foreach_target.h> // must come before highway.h
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace simd
{
namespace HWY_NAMESPACE
{
// Asked through the dispatcher, so it names the target the kernels really run on.
int64_t compiledTarget()
{
    return HWY_TARGET;
}
} // namespace HWY_NAMESPACE
} // namespace simd
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace simd
{
HWY_EXPORT (compiledTarget);

std::vector<int64_t> availableTargets()
{
    std::vector<int64_t> targets;
    for (int64_t remaining = hwy::SupportedTargets() & HWY_TARGETS; remaining != 0; remaining &= remaining - 1)
        targets.push_back (remaining & -remaining);
    return targets;
}

int64_t activeTarget()
{
    return HWY_DYNAMIC_DISPATCH (compiledTarget)();
}

const char* targetName (int64_t target)
{
    return hwy::TargetName (target);
}

ScopedForcedTarget::ScopedForcedTarget (int64_t target)
{
    hwy::SetSupportedTargetsForTest (target);
}

ScopedForcedTarget::~ScopedForcedTarget()
{
    hwy::SetSupportedTargetsForTest (0);
}
} // namespace simd
#endif
