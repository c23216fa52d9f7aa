#pragma once
// The record a run keeps of the temporary files it makes in an output
// folder that is no private folder of its own (Windows): a file of the
// run's, named ".korvane-" six letters or digits ".names" (or, where the
// folder's path leaves no room for that, "~" and three), whose first line
// says what it is and whose every further line names a temporary file
// before the file is made. The run holds it open, so that
// no other run reads it, and removes it at its end. What a run that ended
// before its end (killed, a power cut) left there, its record proves the
// run's own: a later run removes the files it names, where they still have
// a temporary file's name and nothing holds them, and then the record.
// Nothing a record does not name is ever taken for a leftover: no name's
// shape, no attribute a user may set, makes a file one.

#include <memory>
#include <mutex>
#include <string>

#include "system/FileSystem.h"
#include "system/Folder.h"
#include "system/OutputFile.h"

class RunRecord {
 public:
  // Removes what runs that ended left in `folder` (the files their records
  // name, then the records), then starts this run's record there, through
  // `fileSystem`. nullptr where none can be made: nothing can be created in
  // the folder. `folder` stays as it is while the record lives.
  static std::unique_ptr<RunRecord> Start(FileSystem& fileSystem, const Folder& folder);

  // Removes the record: every file it names is gone by then.
  ~RunRecord();
  RunRecord(const RunRecord&) = delete;
  RunRecord& operator=(const RunRecord&) = delete;

 private:
  RunRecord(FileSystem& fileSystem, const Folder& folder, std::string name, std::unique_ptr<OutputFile> file);
  friend bool RecordBeforeMaking(const Folder& folder, const std::string& name);

  FileSystem& fileSystem_;
  const Folder& folder_;
  std::string name_;
  std::unique_ptr<OutputFile> file_;
  std::mutex writing_;
};

// Names `name` in the record of `folder`, where the run keeps one there,
// before the file of that name is made: a run killed right after the file
// is made leaves it named. True where the folder has no record, or where
// `name` was written to it; false where it could not be, and the file must
// not be made then. Safe to call from several threads.
[[nodiscard]] bool RecordBeforeMaking(const Folder& folder, const std::string& name);
