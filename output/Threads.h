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

// Work done on a thread of its own while the caller goes on; where the
// system will not start a thread, done right here. Its end waits for it.
class Background {
 public:
  Background() = default;
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;
  ~Background() { Wait(); }

  // Starts `work`, once the work started before is done. Returns whether it
  // runs on a thread of its own; false once it is done, right here.
  template <typename Work>
  bool Start(const Work& work) {
    Wait();
    try {
      // A copy goes to the thread: the work stays whole here should the
      // thread not start.
      thread_ = std::thread(work);
      return true;
    } catch (const std::exception&) {
      work();
      return false;
    }
  }

  // Waits until the work started is done.
  void Wait() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::thread thread_;
};
