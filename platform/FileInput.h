#pragma once
// An input stream on a file, read with a few large reads.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/TextInput.h"

class FileTextInput : public TextInput {
 public:
  // Opens `path` for reading. Only a regular file opens (symbolic links are
  // followed); a directory, FIFO, socket or device does not, and opening never
  // blocks. On Windows a file that another program holds open without
  // sharing it does not open either.
  explicit FileTextInput(const std::string& path);
  ~FileTextInput() override;
  FileTextInput(const FileTextInput&) = delete;
  FileTextInput& operator=(const FileTextInput&) = delete;

  bool is_open() const { return open_; }
  // The length the file had when it was opened.
  uint64_t Size() const { return size_; }
  // The file's permission bits, as the opened file has them (0666 where the
  // system keeps none).
  uint32_t Permissions() const { return permissions_; }
  void Rewind() override;
  // Throws std::bad_alloc for a file larger than this process can hold.
  using TextInput::ReadRest;
  void ReadRest(std::string& text, const PieceSink& onPiece) override;
  void Close();

 private:
  // The system's part, in platform/<system>/FileInput.cpp.
  // Opens `path` as described above, setting handle_ and size_.
  bool Open(const std::string& path);
  // Reads at most `size` bytes at the file position into `to`: the count
  // read, 0 at the end of the file, -1 on an error.
  int64_t ReadSome(char* to, size_t size);
  // Moves the file position to the start.
  bool SeekToStart();
  void Release();

  intptr_t handle_ = -1;  // A file descriptor or a Windows handle.
  bool open_ = false;
  // Kept from the opening, so that reading the whole file once takes no
  // system call beyond open, size, read and close.
  uint64_t size_ = 0;     // The length the file had at the opening.
  uint32_t permissions_ = 0666;
  uint64_t position_ = 0; // The read position.
};
