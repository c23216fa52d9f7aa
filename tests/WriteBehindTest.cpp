// The write-behind thread: a descriptor is let go only once no work on it is
// left, work keeps the order it was queued in, and the queue stays short.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/posix/WriteBehind.h"

namespace {

using namespace std::chrono_literals;

// Work that waits until it is let go, then notes what it did.
struct HeldWork {
  std::promise<void> letGo;
  std::shared_future<void> released = letGo.get_future().share();
  std::mutex mutex;
  std::vector<std::tuple<int, off_t, off_t>> done;

  WriteBehind::Work Work() {
    return [this](int fd, off_t from, off_t size) {
      released.wait();
      const std::lock_guard<std::mutex> lock(mutex);
      done.emplace_back(fd, from, size);
    };
  }
  size_t Done() {
    const std::lock_guard<std::mutex> lock(mutex);
    return done.size();
  }
};

TEST(WriteBehindTest, ForgettingADescriptorWaitsForItsWorkAndOnlyForIts) {
  HeldWork work;
  WriteBehind behind(work.Work());
  behind.Written(8, 0, 4096);  // Worked on first, while 7's piece waits.
  behind.Written(7, 0, 4096);

  // A descriptor with nothing queued is forgotten at once.
  behind.Forget(9);
  EXPECT_EQ(work.Done(), 0u);

  // Descriptor 7 is forgotten only once its piece, queued behind 8's, is
  // done, which happens only after the work is let go, a while after Forget
  // was called.
  std::thread release([&] {
    std::this_thread::sleep_for(50ms);
    work.letGo.set_value();
  });
  behind.Forget(7);
  EXPECT_EQ(work.Done(), 2u);
  release.join();
}

TEST(WriteBehindTest, WorksInQueuedOrderAndFinishesEverythingAtTheEnd) {
  std::vector<std::tuple<int, off_t, off_t>> queued;
  std::vector<std::tuple<int, off_t, off_t>> done;
  {
    WriteBehind behind([&done](int fd, off_t from, off_t size) { done.emplace_back(fd, from, size); });
    for (off_t piece = 0; piece < 60; ++piece) {
      const int fd = 3 + static_cast<int>(piece % 3);
      queued.emplace_back(fd, piece << 20, 1 << 20);
      behind.Written(fd, piece << 20, 1 << 20);
    }
  }
  EXPECT_EQ(done, queued);
}

// While the work is held, the writer queues until the queue is full and
// then waits: 16 pieces waiting, and at most one more in work, however long
// either thread takes to get there (the count is waited for, not timed).
TEST(WriteBehindTest, AWriterWaitsWhileTheQueueIsFull) {
  constexpr int kFull = 16;
  constexpr int kMost = kFull + 1;
  HeldWork work;
  WriteBehind behind(work.Work());
  std::atomic<int> queued{0};
  std::thread writer([&] {
    for (int piece = 0; piece < 40; ++piece) {
      behind.Written(5, off_t{piece} << 20, 1 << 20);
      ++queued;
    }
  });
  for (const auto until = std::chrono::steady_clock::now() + 30s;
       queued.load() < kFull && std::chrono::steady_clock::now() < until;) {
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_GE(queued.load(), kFull) << "the queue did not fill";
  EXPECT_LE(queued.load(), kMost) << "the full queue did not stop the writer";
  EXPECT_EQ(work.Done(), 0u);
  work.letGo.set_value();
  writer.join();
  behind.Forget(5);
  EXPECT_EQ(work.Done(), 40u);
}

}  // namespace
