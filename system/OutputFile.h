#pragma once
// An output file the run created for writing (FileSystem::CreateNew,
// FileSystem::CreateUnnamed), owning its handle: what is done to the file is
// a method of it, and its end lets go of it. A file without a name vanishes
// then; a named one stays for the run to put in place or remove.

#include <cstdint>
#include <string>
#include <string_view>

#include "system/FileFacts.h"
#include "system/Folder.h"
#include "system/Result.h"

class OutputFile {
 public:
  virtual ~OutputFile() = default;
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Appends `bytes`; false on any failure.
  [[nodiscard]] virtual bool Write(std::string_view bytes) = 0;

  // Appends `count` zero bytes: where the system can, as a hole that takes
  // no disk (Linux); elsewhere written like any bytes.
  [[nodiscard]] virtual bool WriteZeros(uint64_t count) = 0;

  // Starts `size` bytes at `from`, just written, on their way to the disk
  // without waiting for them: a hint, on this file alone (Linux; nothing
  // elsewhere: FileSystem::TakesWriteOutHints).
  virtual void WriteOut(uint64_t from, uint64_t size) = 0;

  // Lets `size` bytes at `from`, written out by then, leave the page cache:
  // a hint; a page not yet written out stays (Linux; nothing elsewhere).
  virtual void DropCached(uint64_t from, uint64_t size) = 0;

  // Readies the written file to take its name: gives it `attributes`
  // (where the file system keeps them), and its length where it ends in a
  // hole. False on a failure.
  [[nodiscard]] virtual bool Finish(const OutputAttributes& attributes) = 0;

  // Puts the file's bytes and attributes on disk by itself (for a file
  // system whose SyncAll does not reach it: FileSystem::SyncAllReachesFiles).
  [[nodiscard]] virtual bool Sync() = 0;

  // Ends the writing; false when closing reports a failure to write. Where
  // the system tells an ended run's temporary files from a running run's by
  // whether a process holds them (Windows), the file stays held until this
  // object ends, which the run lets happen once the file is in place or
  // removed.
  [[nodiscard]] virtual bool Close() = 0;

  // Looks at the file through its handle: what it shows is this file's,
  // whatever has happened to its name since. False where the system tells
  // nothing of it.
  [[nodiscard]] virtual bool LookAt(Entry& found) = 0;

  // Gives a file created without a name the name `name` in `folder`, where
  // nothing may stand; Why::kTaken where something does. The file stays
  // unnamed on a failure; Why::kUnsupported where the system makes no
  // files without a name (FileSystem::CreateUnnamed).
  virtual Result Link(const Folder& folder, const std::string& name) = 0;
};
