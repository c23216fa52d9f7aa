#pragma once
// Work on pieces of files just written, done behind the writing on a thread
// of its own, so that the writing thread goes on meanwhile: for large
// outputs, starting their write-out and dropping what is written from the
// page cache (OutputWrittenBehind). Pieces are worked on in the order they
// were queued.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

#include "system/FileSystem.h"
#include "system/OutputFile.h"

class WriteBehind {
 public:
  // What is done with a piece: `size` bytes at `from` of `file`.
  using Work = std::function<void(OutputFile* file, uint64_t from, uint64_t size)>;

  explicit WriteBehind(Work work) : work_(std::move(work)) {}
  // Waits for the thread, which finishes what is queued first.
  ~WriteBehind();
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;

  // Queues the piece of `size` bytes at `from` of `file`, just written.
  // Waits while many pieces are still queued, so that
  // the work keeps pace with the writing. Without a thread, does the work
  // right here.
  void Written(OutputFile* file, uint64_t from, uint64_t size);

  // Waits until no piece of `file` is queued or being worked on. Call it
  // before `file` ends: the work is done through it.
  void Forget(const OutputFile* file);

 private:
  struct Piece {
    OutputFile* file;
    uint64_t from;
    uint64_t size;
  };

  void Run();
  bool Pending(const OutputFile* file) const;

  const Work work_;
  std::mutex mutex_;
  std::condition_variable queued_;  // A piece was queued, or the end came.
  std::condition_variable worked_;  // A piece was done.
  std::deque<Piece> pieces_;
  std::atomic<size_t> unfinished_{0};  // Pieces queued or being worked on.
  const OutputFile* working_ = nullptr;  // The file of the piece being worked on.
  bool ending_ = false;
  bool threadFailed_ = false;
  std::thread thread_;
};

// The outputs' write-behind, made by the run for its outputs and handed to
// each (OutputText): where `fileSystem` takes write-out hints
// (FileSystem::TakesWriteOutHints), a piece of a large output, just
// written, starts on its way to the disk, and the piece that lies some
// megabytes before it, written out by then, leaves the page cache. On a
// thread of its own, started with the first such piece and ended with this
// object, which outlives the outputs.
class OutputWriteBehind {
 public:
  explicit OutputWriteBehind(FileSystem& fileSystem);
  OutputWriteBehind(const OutputWriteBehind&) = delete;
  OutputWriteBehind& operator=(const OutputWriteBehind&) = delete;

  // The piece of `size` bytes at `from` of the large output `file` was
  // just written.
  void Written(OutputFile& file, uint64_t from, uint64_t size);

  // Waits until no work on `file` is left (WriteBehind::Forget). Call it
  // before the file ends.
  void Forget(const OutputFile& file);

 private:
  FileSystem& fileSystem_;
  WriteBehind behind_;
};
