#pragma once
// An output's file in the run folder until it takes its name: made there
// without a name where the system can, or else under a temporary name,
// which it registers for a stop's removal (output/SignalCleanup.h). It
// leaves the register when it is put in place or removed, and its end
// removes it unless it was put in place.

#include <memory>
#include <string>

#include "output/HeldBudget.h"
#include "output/PutInPlace.h"
#include "system/FileFacts.h"
#include "system/FileSystem.h"
#include "system/Folder.h"
#include "system/OutputFile.h"

class TemporaryFile {
 public:
  // Creates the file for the output `name` in the run folder `run`:
  // without a name where `unnamed` holds a place taken for it (it gives the
  // place back as the file ends) and the system has such files
  // (FileSystem::CreateUnnamed), or else exclusively, under a name that
  // never ends in ".pid" (TemporaryPathBeside), admitting from its creation
  // nobody whom `attributes`, what the finished output takes, keep out
  // (SecurityAtCreation, FileSystem::CreateFor). nullptr where it cannot be created. `run` and
  // `unnamed` stay while the file lives.
  static std::unique_ptr<TemporaryFile> Create(FileSystem& fileSystem, const Folder& run, const std::string& name,
                                               HeldBudget* unnamed, const OutputAttributes& attributes);

  // Removes the file, unless it was put in place.
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  // The file, to be written, finished and closed, until it is put in place
  // or removed.
  OutputFile& file() { return *file_; }

  // Whether it has no name yet (it is linked into place).
  bool unnamed() const { return name_.empty(); }

  // Puts the file at `name` in `folder`: links a file without a name there
  // (where the link finds the name taken since, the file takes a temporary
  // name and replaces what stands there as a rename would); renames a named
  // one onto it (PutInPlace: with `input`, in place, only while the input
  // stands there as it was read, and `holding`, the input's hold, keeps
  // writers out where the system has such holds). Call it once the file is
  // on disk. On a failure the file is removed, and what stood at `name`
  // stays. With `onlyIfFree` (a name that was free at the look, in a folder
  // that folds names) the file takes the name only where it is still free
  // (PutAtFreeName), linked or renamed: what the name reaches then may be
  // stored under another name.
  Renamed Place(const Folder& folder, const std::string& name, const FileFacts* input, FileSystem::Holding holding,
                bool onlyIfFree = false);

  // Removes the file and lets go of it; nothing once it was put in place.
  void Remove();

 private:
  TemporaryFile(FileSystem& fileSystem, const Folder& run, const OutputAttributes& attributes)
      : fileSystem_(fileSystem), run_(run), attributes_(attributes) {}
  // Gives the file a temporary name in the run folder for the output
  // `name`: creates it (`create`, for a new file) or links it there. False
  // where no free name took it.
  bool Name(const std::string& name, bool create);
  Renamed Rename(const Folder& folder, const std::string& name, const FileFacts* input, FileSystem::Holding holding,
                 bool onlyIfFree);
  Renamed Link(const Folder& folder, const std::string& name, bool onlyIfFree);
  // Lets go of the file (and of its place in the budget).
  void LetGo();

  FileSystem& fileSystem_;
  const Folder& run_;
  OutputAttributes attributes_;  // What the finished output takes.
  std::unique_ptr<OutputFile> file_;
  std::string name_;  // Its name in the run folder; empty while it has none.
  HeldBudget* budget_ = nullptr;  // Where a file without a name took its place.
};
