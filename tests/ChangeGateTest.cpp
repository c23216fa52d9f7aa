#include "output/ChangeGate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Threads that pass a new gate at once, the first time it is used, while
// another closes it: once closing has returned, no thread is inside and
// none gets in. (The Windows build's reader-writer lock failed just such
// first passes and let the closer past threads still inside.)
TEST(ChangeGateTest, ClosingWaitsForEveryThreadInsideAndLetsNoneIn) {
  constexpr int kRounds = 100;
  constexpr int kPassers = 6;
  for (int round = 0; round < kRounds; ++round) {
    ChangeGate gate;
    std::atomic<int> ready{0};
    std::atomic<int> inside{0};
    std::atomic<bool> closed{false};
    std::atomic<int> insideAtClose{-1};
    std::atomic<int> inAfterClose{0};
    const auto startTogether = [&] {
      ++ready;
      while (ready.load() < kPassers + 1) std::this_thread::yield();
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < kPassers; ++i) {
      threads.emplace_back([&] {
        startTogether();
        for (int pass = 0; pass < 50 && gate.Enter(); ++pass) {
          if (closed) ++inAfterClose;
          ++inside;
          std::this_thread::yield();
          --inside;
          gate.Leave();
        }
      });
    }
    threads.emplace_back([&] {
      startTogether();
      gate.Close();
      insideAtClose = inside.load();
      closed = true;
    });
    for (std::thread& thread : threads) thread.join();
    ASSERT_EQ(insideAtClose.load(), 0) << "round " << round;
    ASSERT_EQ(inAfterClose.load(), 0) << "round " << round;
    EXPECT_FALSE(gate.Enter());
  }
}

}  // namespace
