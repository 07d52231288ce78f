/*
 * Splits oscillator and filter work gathered from several voices into batches that fit stack
 * arrays and hands them to the SIMD kernels. Each job's lanes object first describes its work in
 * the kernel's terms; one kernel call then runs the batch. No state is kept here between calls.
 */
#include "engine/VoiceGroup.h"

#include <algorithm>
#include <cstdint>

void renderOscillatorJobs (const OscillatorJob* jobs, int numJobs) noexcept
{
    // The jobs of one shape and length go to the kernel together, so that their lanes can share
    // vectors; they are taken a window at a time so that the group fits on the stack.
    constexpr int window = 64;
    simd::OscillatorLanesJob group[window];
    simd::OscillatorShape shapes[window];
    for (int base = 0; base < numJobs; base += window)
    {
        const OscillatorJob* windowJobs = jobs + base;
        const int size = std::min (numJobs - base, window);
        for (int k = 0; k < size; ++k)
            shapes[k] = windowJobs[k].lanes->shape();
        // One bit per job, so window cannot exceed 64. Shapes A, B, A of equal length: job 0 takes
        // 0 and 2 (mask 5), job 1 follows (mask 7), job 2 is skipped.
        std::uint64_t taken = 0;
        for (int first = 0; first < size; ++first)
        {
            if ((taken >> first & 1u) != 0)
                continue;
            const auto& lead = windowJobs[first];
            int numGrouped = 0;
            // Jobs before first are already taken.
            for (int k = first; k < size; ++k)
            {
                const auto& job = windowJobs[k];
                if ((taken >> k & 1u) == 0 && shapes[k] == shapes[first] && job.numSamples == lead.numSamples)
                {
                    group[numGrouped++] = job.lanes->kernelJob (job.ratio, job.pitch, job.pulseWidth, job.output);
                    taken |= std::uint64_t { 1 } << k;
                }
            }
            // The lead's gain serves the whole group, so equal shapes must imply equal gains.
            simd::oscillatorJobSamples (shapes[first], lead.lanes->kindGain(), group, numGrouped, lead.numSamples);
        }
    }
}

void filterJobs (const FilterJob* jobs, int numJobs) noexcept
{
    simd::FilterStretch stretches[simd::maxFilterStretches];
    for (int first = 0; first < numJobs; first += simd::maxFilterStretches)
    {
        // After a short last batch, entries past count are stale.
        const int count = std::min (simd::maxFilterStretches, numJobs - first);
        for (int k = 0; k < count; ++k)
        {
            const auto& job = jobs[first + k];
            stretches[k] = job.lanes->stretch (job.paths, job.stride, job.balance, job.g, job.h1, job.h2, job.step,
                                               *job.coefficients, job.numSamples);
        }
        simd::filterStretches (stretches, count);
    }
}
