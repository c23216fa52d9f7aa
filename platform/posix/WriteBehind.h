#pragma once
// Work on pieces of files just written, done behind the writing on a thread
// of its own, so that the writing thread goes on meanwhile: for large
// outputs, starting their write-out and dropping what is written from the
// page cache (see the POSIX FileSystem). Pieces are worked on in the order
// they were queued.

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

class WriteBehind {
 public:
  // What is done with a piece: `size` bytes at `from` of `fd`.
  using Work = std::function<void(int fd, off_t from, off_t size)>;

  explicit WriteBehind(Work work) : work_(std::move(work)) {}
  // Waits for the thread, which finishes what is queued first.
  ~WriteBehind();
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;

  // Queues the piece of `size` bytes at `from` of `fd`, just written. Waits
  // while many pieces are still queued, so that the work keeps pace with the
  // writing. Without a thread, does the work right here.
  void Written(int fd, off_t from, off_t size);

  // Waits until no piece of `fd` is queued or being worked on. Call it before
  // `fd` is closed, so that no hint reaches another file that is given the
  // same descriptor.
  void Forget(int fd);

 private:
  struct Piece {
    int fd;
    off_t from;
    off_t size;
  };

  void Run();
  bool Pending(int fd) const;

  const Work work_;
  std::mutex mutex_;
  std::condition_variable queued_;  // A piece was queued, or the end came.
  std::condition_variable worked_;  // A piece was done.
  std::deque<Piece> pieces_;
  std::atomic<size_t> unfinished_{0};  // Pieces queued or being worked on.
  int working_ = -1;  // The descriptor of the piece being worked on.
  bool ending_ = false;
  bool threadFailed_ = false;
  std::thread thread_;
};
