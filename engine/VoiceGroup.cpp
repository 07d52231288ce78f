#include "engine/VoiceGroup.h"

#include <algorithm>

void renderOscillatorJobs (const OscillatorJob* jobs, int numJobs) noexcept
{
    for (int k = 0; k < numJobs; ++k)
    {
        const auto& job = jobs[k];
        job.lanes->processSamples (job.ratio, job.pitch, job.pulseWidth, job.output, job.numSamples);
    }
}

void filterJobs (const FilterJob* jobs, int numJobs) noexcept
{
    simd::FilterStretch stretches[simd::maxFilterStretches];
    for (int first = 0; first < numJobs; first += simd::maxFilterStretches)
    {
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
