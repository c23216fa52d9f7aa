// The write-behind thread: a file is let go only once no work on it is
// left, work keeps the order it was queued in, and the queue stays short.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <tuple>
#include <vector>

#include "output/WriteBehind.h"

#include "StandInFileSystem.h"
#include "TestSupport.h"
#include "OutputAlone.h"

namespace {

using namespace std::chrono_literals;

// Files that are never written: only which one a piece is of matters.
class Unwritten : public OutputFile {
 public:
  Result Write(std::string_view) override { return Unchanged(); }
  Result WriteZeros(uint64_t) override { return Unchanged(); }
  void WriteOut(uint64_t, uint64_t) override {}
  void DropCached(uint64_t, uint64_t) override {}
  Result Finish(const OutputAttributes&) override { return Unchanged(); }
  Result Sync() override { return Unchanged(); }
  Result Close() override { return Result::Done(); }
  bool LookAt(Entry&) override { return false; }
  Result Link(const Folder&, const std::string& name) override {
    return Result::Failed("link", name, EOPNOTSUPP, Result::Why::kUnsupported);
  }
  Result LinkThroughPath(const Folder&, const std::string& name) override {
    return Result::Failed("link", name, EOPNOTSUPP, Result::Why::kUnsupported);
  }
  Result SetOwner(uint32_t, uint32_t) override { return Unchanged(); }
  Result SetGroup(uint32_t) override { return Unchanged(); }
  Result SetMode(uint32_t) override { return Unchanged(); }
  Result SetExtended(const std::string&, const std::string&) override { return Unchanged(); }
  Result RemoveExtended(const std::string&) override { return Unchanged(); }

 private:
  static Result Unchanged() { return Result::Failed("", "", -1, Result::Why::kUnsupported); }
};
Unwritten files[10];
OutputFile* File(int n) { return &files[n]; }

// Work that waits until it is let go, then notes what it did.
struct HeldWork {
  std::promise<void> letGo;
  std::shared_future<void> released = letGo.get_future().share();
  std::mutex mutex;
  std::vector<std::tuple<OutputFile*, uint64_t, uint64_t>> done;

  WriteBehind::Work Work() {
    return [this](OutputFile* fd, uint64_t from, uint64_t size) {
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
  behind.Written(File(8), 0, 4096);  // Worked on first, while 7's piece waits.
  behind.Written(File(7), 0, 4096);

  // A descriptor with nothing queued is forgotten at once.
  behind.Forget(File(9));
  EXPECT_EQ(work.Done(), 0u);

  // Descriptor 7 is forgotten only once its piece, queued behind 8's, is
  // done, which happens only after the work is let go, a while after Forget
  // was called.
  std::thread release([&] {
    std::this_thread::sleep_for(50ms);
    work.letGo.set_value();
  });
  behind.Forget(File(7));
  EXPECT_EQ(work.Done(), 2u);
  release.join();
}

TEST(WriteBehindTest, WorksInQueuedOrderAndFinishesEverythingAtTheEnd) {
  std::vector<std::tuple<OutputFile*, uint64_t, uint64_t>> queued;
  std::vector<std::tuple<OutputFile*, uint64_t, uint64_t>> done;
  {
    WriteBehind behind(
        [&done](OutputFile* fd, uint64_t from, uint64_t size) { done.emplace_back(fd, from, size); });
    for (uint64_t piece = 0; piece < 60; ++piece) {
      OutputFile* fd = File(3 + static_cast<int>(piece % 3));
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
      behind.Written(File(5), static_cast<uint64_t>(piece) << 20, 1 << 20);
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
  behind.Forget(File(5));
  EXPECT_EQ(work.Done(), 40u);
}

// A large output starts on its way to the disk a piece at a time, each piece
// once, in order, and the bytes well behind it leave the page cache; a
// small one queues nothing.
TEST(WriteBehindTest, ALargeOutputIsWrittenOutPieceByPiece) {
  class Hints : public ForwardingFileSystem {
   public:
    Hints() : ForwardingFileSystem(SystemFileSystem()) {}
    void WriteOutOf(OutputFile& file, uint64_t from, uint64_t size) override {
      const std::lock_guard<std::mutex> lock(mutex);
      writtenOut.emplace_back(from, size);
      ForwardingFileSystem::WriteOutOf(file, from, size);
    }
    void DropCachedOf(OutputFile& file, uint64_t from, uint64_t size) override {
      const std::lock_guard<std::mutex> lock(mutex);
      dropped.emplace_back(from, size);
      ForwardingFileSystem::DropCachedOf(file, from, size);
    }
    std::mutex mutex;
    std::vector<std::pair<uint64_t, uint64_t>> writtenOut;
    std::vector<std::pair<uint64_t, uint64_t>> dropped;
  } hints;
  TempDir dir;
  const std::string line = std::string(99, 'p') + "\n";
  {
    OutputAlone small(dir / "small.pid", hints);
    small.text().Write(line);
    ASSERT_TRUE(small.Commit());
  }
  EXPECT_TRUE(hints.writtenOut.empty());
  {
    OutputAlone large(dir / "large.pid", hints);
    for (int i = 0; i < 400000; ++i) large.text().Write(line);  // 40 MB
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
