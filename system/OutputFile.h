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

  // Appends `bytes`. A failure keeps its cause: the call, the file's name
  // and the system's error number (a full disk: ENOSPC, ERROR_DISK_FULL).
  virtual Result Write(std::string_view bytes) = 0;

  // Appends `count` zero bytes: where the system can, as a hole that takes
  // no disk (Linux); elsewhere written like any bytes. A failure as Write's.
  virtual Result WriteZeros(uint64_t count) = 0;

  // Starts `size` bytes at `from`, just written, on their way to the disk
  // without waiting for them: a hint, on this file alone (Linux; nothing
  // elsewhere: FileSystem::TakesWriteOutHints).
  virtual void WriteOut(uint64_t from, uint64_t size) = 0;

  // Lets `size` bytes at `from`, written out by then, leave the page cache:
  // a hint; a page not yet written out stays (Linux; nothing elsewhere).
  virtual void DropCached(uint64_t from, uint64_t size) = 0;

  // Readies the written file to take its name: its length where it ends in
  // a hole; on Windows, the file attributes and creation time `attributes`
  // keep, in place of the marks of a temporary file. The owner, group,
  // permission bits, ACL and extended attributes are given by the acts
  // below, as output/AttributePlan.h decides. False on a failure.
  virtual Result Finish(const OutputAttributes& attributes) = 0;

  // Puts the file's bytes and attributes on disk by itself (for a file
  // system whose SyncAll does not reach it: FileSystem::SyncAllReachesFiles).
  virtual Result Sync() = 0;

  // Ends the writing; false when closing reports a failure to write. Where
  // the system tells an ended run's temporary files from a running run's by
  // whether a process holds them (Windows), the file stays held until this
  // object ends, which the run lets happen once the file is in place or
  // removed.
  virtual Result Close() = 0;

  // Looks at the file through its handle: what it shows is this file's,
  // whatever has happened to its name since. False where the system tells
  // nothing of it.
  [[nodiscard]] virtual bool LookAt(Entry& found) = 0;

  // --- The attributes of a finished file, one act each. Which are asked
  // for, and what follows a refusal, output/AttributePlan.h decides. A
  // file system that keeps no such attribute, or a process that may not
  // give it, refuses: Why::kRefused where this process may not (another
  // may), Why::kUnsupported where the file system keeps none; any other
  // failure is Why::kOther. ---

  // Gives the file the owner `owner` and the group `group` in one change.
  virtual Result SetOwner(uint32_t owner, uint32_t group) = 0;

  // Gives the file the group `group`, its owner unchanged.
  virtual Result SetGroup(uint32_t group) = 0;

  // Gives the file the permission bits `mode` (0777 at most).
  virtual Result SetMode(uint32_t mode) = 0;

  // Gives the file the extended attribute `name` (an entry of
  // OutputAttributes::extended) with `value`, replacing any it has.
  virtual Result SetExtended(const std::string& name, const std::string& value) = 0;

  // Removes the extended attribute `name`; done where the file has none.
  virtual Result RemoveExtended(const std::string& name) = 0;

  // --- End of the attribute acts. ---

  // Gives a file created without a name the name `name` in `folder`, where
  // nothing may stand, by the file itself; Why::kTaken where something
  // does, Why::kRefused where this process lacks the privilege it needs
  // (Linux), Why::kUnsupported where the system makes no files without a
  // name (FileSystem::CreateUnnamed). The file stays unnamed on a failure.
  virtual Result Link(const Folder& folder, const std::string& name) = 0;

  // Link, through the path the system keeps for the open file (Linux:
  // /proc/self/fd), which needs no privilege; Why::kUnsupported where the
  // system keeps none.
  virtual Result LinkThroughPath(const Folder& folder, const std::string& name) = 0;
};
