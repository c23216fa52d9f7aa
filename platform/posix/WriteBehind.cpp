#include "platform/posix/WriteBehind.h"

#include <system_error>

namespace {

// Pieces queued at most: with an output's pieces of a megabyte, the page
// cache holds at most this many megabytes more than it would without the
// thread.
constexpr size_t kQueued = 16;

}  // namespace

WriteBehind::~WriteBehind() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    ending_ = true;
  }
  queued_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void WriteBehind::Written(int fd, off_t from, off_t size) {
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
    work_(fd, from, size);
    return;
  }
  worked_.wait(lock, [this] { return pieces_.size() < kQueued; });
  pieces_.push_back({fd, from, size});
  ++unfinished_;
  queued_.notify_one();
}

void WriteBehind::Forget(int fd) {
  // The usual case, a file without large pieces: its own pieces, queued on
  // this thread, would have been counted.
  if (unfinished_ == 0) return;
  std::unique_lock<std::mutex> lock(mutex_);
  worked_.wait(lock, [this, fd] { return !Pending(fd); });
}

bool WriteBehind::Pending(int fd) const {
  if (working_ == fd) return true;
  for (const Piece& piece : pieces_) {
    if (piece.fd == fd) return true;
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
    working_ = piece.fd;
    lock.unlock();
    work_(piece.fd, piece.from, piece.size);
    lock.lock();
    working_ = -1;
    --unfinished_;
    worked_.notify_all();
  }
}
