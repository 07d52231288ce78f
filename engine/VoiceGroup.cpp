#include "engine/VoiceGroup.h"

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
    for (int k = 0; k < numJobs; ++k)
    {
        const auto& job = jobs[k];
        job.lanes->process (job.paths, job.stride, job.balance, job.g, job.h1, job.h2, job.step, *job.coefficients,
                            job.numSamples);
    }
}
