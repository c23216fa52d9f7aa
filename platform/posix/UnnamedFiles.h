#pragma once
// The files without a name that outputs are written to (FileSystem::
// CreateUnnamed on Linux), counted against a budget of file descriptors:
// each stays open until its batch is on disk and it is linked.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <unordered_set>

// The unnamed files open, within their budget.
class UnnamedFiles {
 public:
  // Whether another may be opened; if so, it counts from now on. The first
  // call works out the budget.
  bool Reserve();
  // Gives a reservation back that no file took.
  void Cancel();
  // Notes the descriptor of a reservation's file.
  void Opened(int fd);
  // Counts `fd` out as it is closed, if it was an unnamed file.
  void Closing(int fd);

 private:
  static constexpr size_t kUnknown = SIZE_MAX;
  std::mutex mutex_;
  size_t budget_ = kUnknown;
  size_t reserved_ = 0;
  std::unordered_set<int> open_;
};
