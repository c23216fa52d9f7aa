#pragma once
// The budget of descriptors that outlive the writing of an output: unnamed
// outputs (open until their batch is on disk and linked) and replaced files
// held until the run lets go of them. Each such file takes a place when it
// is opened and gives it back when it is closed.

#include <cstddef>
#include <mutex>

class HeldFiles {
 public:
  // Whether another may be opened; if so, it counts from now on. The first
  // call works out the budget.
  bool Reserve();
  // Gives a place back: its file was closed, or never opened.
  void Return();

 private:
  static constexpr size_t kUnknown = SIZE_MAX;
  std::mutex mutex_;
  size_t budget_ = kUnknown;
  size_t reserved_ = 0;
};
