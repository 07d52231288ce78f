#include "editor/ParallelFor.h"

#include <juce_core/juce_core.h>

#include <atomic>

namespace quorv
{

void forEachInParallel (size_t count, const std::function<void (size_t)>& work)
{
    const int threads = juce::jlimit (1, 8, juce::SystemStats::getNumCpus());
    if (threads == 1 || count < 2)
    {
        for (size_t i = 0; i < count; ++i)
            work (i);
        return;
    }

    // Each thread takes the next index still undone, so one large item does not hold up others.
    std::atomic<size_t> next{ 0 };
    const auto drain = [&]
    {
        for (size_t i = next++; i < count; i = next++)
            work (i);
    };
    juce::ThreadPool pool (threads - 1);
    for (int t = 0; t < threads - 1; ++t)
        pool.addJob (drain);
    drain();
    // Jobs that never started are dropped; the running ones are waited for.
    pool.removeAllJobs (false, -1);
}

} // namespace quorv
