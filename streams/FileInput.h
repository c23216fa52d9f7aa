#pragma once
// An input stream on a file the file system opened (system/InputFile.h),
// read in blocks: a small file is kept whole at its first reading, and only
// what the file held when it was opened is read, so that a file cut or
// grown meanwhile is told as changed. No system call is made here.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "streams/TextInput.h"
#include "system/FileFacts.h"
#include "system/InputFile.h"
#include "system/Result.h"

class FileTextInput : public TextInput {
 public:
  // Reads `file`, opened by the file system (FileSystem::OpenInput).
  explicit FileTextInput(std::unique_ptr<InputFile> file);
  FileTextInput(const FileTextInput&) = delete;
  FileTextInput& operator=(const FileTextInput&) = delete;

  void Seek(uint64_t offset) override;
  size_t Read(char* to, size_t size) override;
  // Compares the file's length and times of change, as the opened file tells
  // them now, with those it had at the opening. A look that fails is no
  // change: it sets Cause().
  bool Unchanged() override;
  // The length the file had when it was opened; none for a file that tells
  // no length (as those under /proc do).
  uint64_t SizeHint() const override { return opened_.size > 0 ? opened_.size : UINT64_MAX; }
  // The hole of the file that starts at `offset`, as the file system tells
  // it (Linux; none on Windows). One look per hole and per run of data.
  uint64_t ZerosAt(uint64_t offset) override;
  // The opened file's owner, group, permission bits and ACL, and which file
  // it is (Windows: permission bits 0666, nothing else).
  const FileFacts& Facts() const { return file_->Facts(); }

  // Why the stream went bad where a call on the file failed: the first such
  // call's result; done where none failed.
  const Result& Cause() const { return cause_; }
  // Whether the file was found cut, grown or changed since it was opened.
  bool Changed() const { return changed_; }

  // What tells one state of the file from a later one.
  using State = FileState;

 private:
  // Keeps `result`, where it is the first failure, as the stream's cause.
  // Whether the call was made.
  bool Kept(Result result);
  // Moves the file position to `offset`.
  bool SeekTo(uint64_t offset);
  // Reads at most `size` bytes at the file position: the count read, 0 at
  // the end of the file, -1 on an error (Cause()).
  int64_t ReadSome(char* to, size_t size);
  // Reads at most `size` bytes at the read position, where the system's
  // file position stands, as far as the file reached when it was opened: -1
  // where it failed, or was cut or grew meanwhile (Changed()).
  int64_t ReadFromFile(char* to, size_t size);
  // Reads the whole of a small file into whole_ at the first reading, so
  // that later readings come from memory: false when the file turned out
  // longer or shorter than it was, or could not be read, which sets bad().
  bool KeepWhole();

  std::unique_ptr<InputFile> file_;
  State opened_;  // The file's state when it was opened.
  Result cause_ = Result::Done();
  bool changed_ = false;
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
