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

#include "output/WriteBehind.h"

#include "StandInFileSystem.h"
#include "TestSupport.h"
#include "output/AtomicFile.h"

namespace {

using namespace std::chrono_literals;

// Work that waits until it is let go, then notes what it did.
struct HeldWork {
  std::promise<void> letGo;
  std::shared_future<void> released = letGo.get_future().share();
  std::mutex mutex;
  std::vector<std::tuple<FileSystem::Handle, uint64_t, uint64_t>> done;

  WriteBehind::Work Work() {
    return [this](FileSystem*, FileSystem::Handle fd, uint64_t from, uint64_t size) {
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
  behind.Written(nullptr, 8, 0, 4096);  // Worked on first, while 7's piece waits.
  behind.Written(nullptr, 7, 0, 4096);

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
  std::vector<std::tuple<FileSystem::Handle, uint64_t, uint64_t>> queued;
  std::vector<std::tuple<FileSystem::Handle, uint64_t, uint64_t>> done;
  {
    WriteBehind behind(
        [&done](FileSystem*, FileSystem::Handle fd, uint64_t from, uint64_t size) { done.emplace_back(fd, from, size); });
    for (uint64_t piece = 0; piece < 60; ++piece) {
      const FileSystem::Handle fd = 3 + static_cast<FileSystem::Handle>(piece % 3);
      queued.emplace_back(fd, piece << 20, 1 << 20);
      behind.Written(nullptr, fd, piece << 20, 1 << 20);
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
      behind.Written(nullptr, 5, static_cast<uint64_t>(piece) << 20, 1 << 20);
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

// A large output starts on its way to the disk a piece at a time, each piece
// once, in order, and the bytes well behind it leave the page cache; a
// small one queues nothing.
TEST(WriteBehindTest, ALargeOutputIsWrittenOutPieceByPiece) {
  class Hints : public ForwardingFileSystem {
   public:
    Hints() : ForwardingFileSystem(SystemFileSystem()) {}
    void WriteOut(Handle file, uint64_t from, uint64_t size) override {
      const std::lock_guard<std::mutex> lock(mutex);
      writtenOut.emplace_back(from, size);
      ForwardingFileSystem::WriteOut(file, from, size);
    }
    void DropCached(Handle file, uint64_t from, uint64_t size) override {
      const std::lock_guard<std::mutex> lock(mutex);
      dropped.emplace_back(from, size);
      ForwardingFileSystem::DropCached(file, from, size);
    }
    std::mutex mutex;
    std::vector<std::pair<uint64_t, uint64_t>> writtenOut;
    std::vector<std::pair<uint64_t, uint64_t>> dropped;
  } hints;
  TempDir dir;
  const std::string line = std::string(99, 'p') + "\n";
  {
    AtomicFile small(dir / "small.pid", FileFacts(), hints);
    small.Write(line);
    ASSERT_TRUE(small.Commit());
  }
  EXPECT_TRUE(hints.writtenOut.empty());
  {
    AtomicFile large(dir / "large.pid", FileFacts(), hints);
    for (int i = 0; i < 400000; ++i) large.Write(line);  // 40 MB
    ASSERT_TRUE(large.Commit());
  }
  // Every piece from the start, one after another, up to the last large
  // one; each piece that starts 32 MiB in or later drops the piece as large
  // that lies 32 MiB before it from the cache.
  const uint64_t total = 400000 * line.size();
  uint64_t next = 0;
  std::vector<std::pair<uint64_t, uint64_t>> behind;
  for (const auto& [from, size] : hints.writtenOut) {
    EXPECT_EQ(from, next);
    next = from + size;
    if (from >= uint64_t{32} << 20) behind.emplace_back(from - (uint64_t{32} << 20), size);
  }
  EXPECT_GE(next, total - (uint64_t{1} << 20));
  EXPECT_FALSE(behind.empty());
  EXPECT_EQ(hints.dropped, behind);
}

}  // namespace
