#pragma once

// Whether this processor runs the AVX2 and FMA paths of the DSP blocks, checked once.
inline bool cpuHasAvx2AndFma() noexcept
{
    // The explicit init: static initialisers may run before the compiler's own processor check.
    static const bool supported = []
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
    }();
    return supported;
}
