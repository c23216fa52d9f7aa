#pragma once
// Work spread over threads.

#include <exception>
#include <thread>
#include <vector>

// Runs `take()` on this thread and on up to `threads` - 1 more, and returns
// once every one of them has returned. A thread the system will not start
// leaves the work to the others; `take` shares it out.
template <typename Take>
void RunOnThreads(unsigned threads, const Take& take) {
  std::vector<std::thread> helpers;
  for (unsigned t = 1; t < threads; ++t) {
    try {
      helpers.emplace_back(take);
    } catch (const std::exception&) {
      break;
    }
  }
  take();
  for (std::thread& helper : helpers) helper.join();
}
