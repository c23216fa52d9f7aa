#pragma once
// An input stream on a file, read in blocks.

#include <cstddef>
#include <cstdint>
#include <string>

#include "system/FileFacts.h"
#include "system/Folder.h"
#include "streams/TextInput.h"

class FileTextInput : public TextInput {
 public:
  // Opens the file `name` of `folder` for reading. Only a regular file
  // opens; a directory, FIFO, socket or device does not, and opening never
  // blocks. A symbolic link is followed only where every link on the way to
  // the file belongs to the user the process runs as, or to the system
  // (Linux): another user's link leads nowhere. On Windows a file that
  // another program holds open without sharing it does not open either.
  FileTextInput(const Folder& folder, const std::string& name);
  ~FileTextInput() override;
  FileTextInput(const FileTextInput&) = delete;
  FileTextInput& operator=(const FileTextInput&) = delete;

  bool is_open() const { return open_; }
  void Seek(uint64_t offset) override;
  size_t Read(char* to, size_t size) override;
  // Compares the file's length and times of change, as the opened file tells
  // them now, with those it had at the opening.
  bool Unchanged() override;
  // The length the file had when it was opened; none for a file that tells
  // no length (as those under /proc do).
  uint64_t SizeHint() const override { return opened_.size > 0 ? opened_.size : UINT64_MAX; }
  // The hole of the file that starts at `offset`, as the file system tells
  // it (Linux; none on Windows). One look per hole and per run of data.
  uint64_t ZerosAt(uint64_t offset) override;
  // The opened file's owner, group, permission bits and ACL, and which file
  // it is (Windows: permission bits 0666, nothing else).
  const FileFacts& Facts() const { return facts_; }
  void Close();

  // What tells one state of the file from a later one.
  using State = FileState;

 private:
  // The system's part, in system/<system>/FileInput.cpp.
  // Opens `name` in `folder` as described above, setting handle_ and
  // opened_.
  bool Open(const Folder& folder, const std::string& name);
  // The file's state now; false when the system cannot tell it.
  bool CurrentState(State& state);
  // Reads at most `size` bytes at the file position into `to`: the count
  // read, 0 at the end of the file, -1 on an error.
  int64_t ReadSome(char* to, size_t size);
  // Moves the file position to `offset`.
  bool SeekTo(uint64_t offset);
  // Where the data that follows `offset` begins, and where the next hole
  // after that data begins: both `offset` (and `dataEnd` the file's length)
  // where the system tells no holes. Moves the file position.
  void FindData(uint64_t offset, uint64_t& dataStart, uint64_t& dataEnd);
  void Release();

  // Reads at most `size` bytes at the read position, where the system's
  // file position stands, as far as the file reached when it was opened: -1
  // where it was cut or grew meanwhile.
  int64_t ReadFromFile(char* to, size_t size);
  // Reads the whole of a small file into whole_ at the first reading, so
  // that later readings come from memory: false when the file turned out
  // longer or shorter than it was, or could not be read, which sets bad().
  bool KeepWhole();

  intptr_t handle_ = -1;  // A file descriptor or a Windows handle.
  bool open_ = false;
  State opened_;  // The file's state when it was opened.
  FileFacts facts_;
  uint64_t position_ = 0;      // The read position.
  uint64_t filePosition_ = 0;  // Where the system's file position stands; UINT64_MAX when unknown.
  // A file of at most kKeptWhole bytes is read once, as a whole: a document
  // reads its text twice, and for a small file the system calls of a second
  // reading would cost more than its converting. The final state check
  // catches a change all the same.
  static constexpr uint64_t kKeptWhole = uint64_t{64} << 10;
  enum class Keeping { kUndecided, kWhole, kFromFile };
  Keeping keeping_ = Keeping::kUndecided;
  // Data, known to hold no hole, from dataFrom_ up to dataUntil_.
  uint64_t dataFrom_ = 0;
  uint64_t dataUntil_ = 0;
  std::string whole_;
};
