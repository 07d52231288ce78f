#pragma once

#include "engine/simd/SimdTargets.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

// Distortion stages are fed a voice stretch of this many samples at a time.
constexpr int stageStretchLength = 64;

// Detuned saws, lane k of each sample's row, at a drive near that of a send of 0.5, so most
// samples take the difference quotient; seed shifts the copies' phases.
inline void stageStretchInput (std::vector<float>& copies, std::vector<float>& drive, std::vector<float>& wet,
                               int lanes, int seed = 0)
{
    copies.assign ((size_t) (stageStretchLength * lanes), 0.0f);
    drive.assign ((size_t) stageStretchLength, 0.0f);
    wet.assign ((size_t) stageStretchLength, 0.5f);
    for (int s = 0; s < stageStretchLength; ++s)
    {
        drive[(size_t) s] = 6.5f + 0.001f * (float) s;
        for (int k = 0; k < lanes; ++k)
        {
            const float phase =
                std::fmod ((float) s * (0.011f + 0.0003f * (float) k) + 0.13f * (float) (k + seed), 1.0f);
            copies[(size_t) (s * lanes + k)] = 2.0f * phase - 1.0f;
        }
    }
}

// The kernels on the index-th instruction set the processor has (0 is the best), or nullptr,
// the case skipped, where it has fewer.
inline std::unique_ptr<simd::ScopedForcedTarget> forceTarget (benchmark::State& state, int index)
{
    const auto targets = simd::availableTargets();
    if (index >= (int) targets.size())
    {
        state.SkipWithError ("no such target here");
        return nullptr;
    }
    state.SetLabel (simd::targetName (targets[(size_t) index]));
    return std::make_unique<simd::ScopedForcedTarget> (targets[(size_t) index]);
}
