#include "output/WriteBehind.h"

#include <system_error>

namespace {

// Pieces queued at most: with an output's pieces of a megabyte, the page
// cache holds at most this many megabytes more than it would without the
// thread.
constexpr size_t kQueued = 16;

// A large output's bytes this far behind its end, written out by then,
// leave the page cache.
constexpr uint64_t kDropBehind = uint64_t{32} << 20;

}  // namespace

WriteBehind::~WriteBehind() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    ending_ = true;
  }
  queued_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void WriteBehind::Written(OutputFile* file, uint64_t from, uint64_t size) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!thread_.joinable() && !threadFailed_) {
    try {
      thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
      threadFailed_ = true;
    }
  }
  if (threadFailed_) {
    lock.unlock();
    work_(file, from, size);
    return;
  }
  worked_.wait(lock, [this] { return pieces_.size() < kQueued; });
  pieces_.push_back({file, from, size});
  ++unfinished_;
  queued_.notify_one();
}

void WriteBehind::Forget(const OutputFile* file) {
  // The usual case, a file without large pieces: its own pieces, queued on
  // this thread, would have been counted.
  if (unfinished_ == 0) return;
  std::unique_lock<std::mutex> lock(mutex_);
  worked_.wait(lock, [this, file] { return !Pending(file); });
}

bool WriteBehind::Pending(const OutputFile* file) const {
  if (working_ == file) return true;
  for (const Piece& piece : pieces_) {
    if (piece.file == file) return true;
  }
  return false;
}

void WriteBehind::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    queued_.wait(lock, [this] { return ending_ || !pieces_.empty(); });
    if (pieces_.empty()) return;
    const Piece piece = pieces_.front();
    pieces_.pop_front();
    working_ = piece.file;
    lock.unlock();
    work_(piece.file, piece.from, piece.size);
    lock.lock();
    working_ = nullptr;
    --unfinished_;
    worked_.notify_all();
  }
}

// Only hints, on this file alone: the sync is what makes bytes durable, and
// a page not yet written out stays.
OutputWriteBehind::OutputWriteBehind(FileSystem& fileSystem)
    : fileSystem_(fileSystem), behind_([](OutputFile* file, uint64_t from, uint64_t size) {
        file->WriteOut(from, size);
        if (from >= kDropBehind) file->DropCached(from - kDropBehind, size);
      }) {}

void OutputWriteBehind::Written(OutputFile& file, uint64_t from, uint64_t size) {
  if (fileSystem_.TakesWriteOutHints()) behind_.Written(&file, from, size);
}

void OutputWriteBehind::Forget(const OutputFile& file) { behind_.Forget(&file); }
