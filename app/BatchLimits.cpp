/*
 * Holds one process-wide BatchLimits behind a mutex, so threads can read a copy or swap in new
 * limits atomically.
 */
#include "app/BatchLimits.h"

#include <mutex>

namespace {

std::mutex lock;
BatchLimits current;

}  // namespace

BatchLimits CurrentBatchLimits() {
  const std::lock_guard<std::mutex> guard(lock);
  return current;
}

BatchLimits SetBatchLimits(BatchLimits limits) {
  const std::lock_guard<std::mutex> guard(lock);
  // The old limits are returned, so a caller can later put them back with another SetBatchLimits
  // call.
  const BatchLimits before = current;
  current = limits;
  return before;
}
