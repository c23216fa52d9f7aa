#pragma once
// The descriptors that outlive the writing of an output, counted against a
// budget: unnamed outputs (open until their batch is on disk and linked) and
// replaced files held until the run lets go of them.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <unordered_set>

class HeldFiles {
 public:
  // Whether another may be opened; if so, it counts from now on. The first
  // call works out the budget.
  bool Reserve();
  // Gives a reservation back that no file took.
  void Cancel();
  // Notes the descriptor of a reservation's file.
  void Opened(int fd);
  // Counts `fd` out as it is closed, if it was one of these.
  void Closing(int fd);

 private:
  static constexpr size_t kUnknown = SIZE_MAX;
  std::mutex mutex_;
  size_t budget_ = kUnknown;
  size_t reserved_ = 0;
  std::unordered_set<int> open_;
};
