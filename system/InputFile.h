#pragma once
// An input the run opened for reading (FileSystem::OpenInput), owning its
// handle: reading it, and what it tells of itself, are methods of it, and
// its end lets go of it. Everything it tells is told through the opened
// file, never by its name, so it stays this file's whatever happens to the
// name meanwhile. Each call that can fail answers with the cause.

#include <cstddef>
#include <cstdint>

#include "system/FileFacts.h"
#include "system/Result.h"

class InputFile {
 public:
  virtual ~InputFile() = default;
  InputFile() = default;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // The file as it was opened: its owner, group, permission bits and ACL
  // (Linux; Windows: permission bits 0666, nothing else), which file it is,
  // and its state then (FileFacts::state).
  virtual const FileFacts& Facts() const = 0;

  // Reads at most `size` bytes (more than 0) at the file position into
  // `to` and moves past them, setting `got` to how many were read: 0 at the
  // end of the file. A failure leaves `got` 0 and the file position unknown.
  virtual Result Read(char* to, size_t size, size_t& got) = 0;

  // Moves the file position to `offset` bytes from the start.
  virtual Result Seek(uint64_t offset) = 0;

  // The file's state now, as the opened file tells it, read as at the
  // opening so that the two compare.
  virtual Result Look(FileState& now) = 0;

  // Where the data that follows `offset` begins (`dataStart`), and where the
  // next hole after that data begins (`dataEnd`), as the file system tells
  // (Linux); `offset` and the length the file had when it was opened where
  // it tells no holes (Windows reads every byte, holes too). Moves the file
  // position.
  virtual void FindData(uint64_t offset, uint64_t& dataStart, uint64_t& dataEnd) = 0;

  // Tells the system that the file is to be read from start to end, maybe
  // more than once: a hint (Linux; nothing on Windows, whose inputs are
  // opened for a sequential scan).
  virtual void WillReadThrough() = 0;
};
