#pragma once
// An input stream on a file, read with a few large reads.

#include <cstddef>
#include <string>

#include "platform/TextInput.h"

class FileTextInput : public TextInput {
 public:
  // Opens `path` for reading. Only a regular file opens (symbolic links are
  // followed); a directory, FIFO, socket or device does not, and opening never
  // blocks.
  explicit FileTextInput(const std::string& path);
  ~FileTextInput() override;
  FileTextInput(const FileTextInput&) = delete;
  FileTextInput& operator=(const FileTextInput&) = delete;

  bool is_open() const { return fd_ >= 0; }
  void Rewind() override;
  using TextInput::ReadRest;
  void ReadRest(std::string& text, const PieceSink& onPiece) override;
  void Close();

 private:
  int fd_ = -1;
  // Kept from the opening, so that reading the whole file once takes no
  // system call beyond open, fstat, read and close.
  size_t size_ = 0;       // The length fstat reported at the opening.
  size_t position_ = 0;   // The read position.
};
