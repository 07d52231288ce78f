#include "engine/VoiceGroup.h"

#include <algorithm>
#include <cstdint>

void renderOscillatorJobs (const OscillatorJob* jobs, int numJobs) noexcept
{
    // The jobs of one shape and length go to the kernel together, so that their lanes can share
    // vectors; they are taken a window at a time so that the group fits on the stack.
    constexpr int window = 32;
    simd::OscillatorLanesJob group[window];
    for (int base = 0; base < numJobs; base += window)
    {
        const int end = std::min (numJobs, base + window);
        std::uint32_t taken = 0;
        for (int first = base; first < end; ++first)
        {
            if ((taken >> (first - base) & 1u) != 0)
                continue;
            const auto& lead = jobs[first];
            const auto shape = lead.lanes->shape();
            int size = 0;
            for (int k = first; k < end; ++k)
            {
                const auto& job = jobs[k];
                if ((taken >> (k - base) & 1u) == 0 && job.numSamples == lead.numSamples && job.lanes->shape() == shape)
                {
                    group[size++] = job.lanes->kernelJob (job.ratio, job.pitch, job.pulseWidth, job.output);
                    taken |= 1u << (k - base);
                }
            }
            simd::oscillatorJobSamples (shape, lead.lanes->kindGain(), group, size, lead.numSamples);
        }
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
