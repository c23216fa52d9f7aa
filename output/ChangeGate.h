#pragma once
// A gate many threads pass at once until one thread closes it: closing
// waits for every thread let through to leave, and lets no new one in.
// A mutex and a condition rather than a reader-writer lock: the Windows
// build's reader-writer lock, set up on its first use, fails readers that
// come at once on that use, and std::shared_mutex takes such a failure for
// a lock held.

#include <condition_variable>
#include <mutex>

class ChangeGate {
 public:
  // Lets the calling thread through; false once the gate is closed.
  bool Enter() {
    const std::lock_guard<std::mutex> lock(lock_);
    if (closed_) return false;
    ++underWay_;
    return true;
  }

  // A thread let through by Enter is done.
  void Leave() {
    const std::lock_guard<std::mutex> lock(lock_);
    if (--underWay_ == 0) drained_.notify_all();
  }

  // Closes the gate, then waits until every thread let through has left.
  void Close() {
    std::unique_lock<std::mutex> lock(lock_);
    closed_ = true;
    drained_.wait(lock, [this] { return underWay_ == 0; });
  }

 private:
  std::mutex lock_;
  std::condition_variable drained_;
  bool closed_ = false;
  unsigned underWay_ = 0;
};
