#pragma once

#include <cstddef>
#include <functional>

namespace quorv
{

// Runs work (0) ... work (count - 1) on up to eight threads, the caller's among them, and
// returns when all are done. For independent, costly picture work only (decoding, resampling):
// the pool lives for the call.
void forEachInParallel (size_t count, const std::function<void (size_t)>& work);

} // namespace quorv
