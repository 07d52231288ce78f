#pragma once

#include <cstdint>
#include <vector>

// Which instruction set the vector kernels run on. Every kernel is compiled once per target
// (SSSE3, SSE4, AVX2, AVX-512 and the portable EMU128 fallback) and picked at run time, so the
// plug-in runs on any x86-64 while using what the processor has.
namespace simd
{
// The targets compiled into the kernels that this processor can run, best first; the last
// one is always the portable fallback.
std::vector<int64_t> availableTargets();

// The target the kernels dispatch to now.
int64_t activeTarget();

const char* targetName (int64_t target);

// Makes every kernel run on one target until it is destroyed (tests and benchmarks only:
// not for the audio thread, and not while another thread renders).
class ScopedForcedTarget
{
public:
    explicit ScopedForcedTarget (int64_t target);
    ~ScopedForcedTarget();

    ScopedForcedTarget (const ScopedForcedTarget&) = delete;
    ScopedForcedTarget& operator= (const ScopedForcedTarget&) = delete;
};
} // namespace simd
