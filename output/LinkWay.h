#pragma once
// How a run links its files without a name (FileSystem::CreateUnnamed) into
// place: by the file itself, or, once that was refused for want of a
// privilege, through the path the system keeps for it, for the rest of the
// run.

#include <atomic>
#include <string>

#include "system/Folder.h"
#include "system/OutputFile.h"
#include "system/Result.h"

// Whether a link by the file itself that answered `direct` is to be made
// through the file's path instead: where it was refused for want of a
// privilege (Why::kRefused), which every later file of the run lacks too.
bool LinkThroughPathAfter(const Result& direct);

class LinkWay {
 public:
  // Gives `file` the name `name` in `folder` (OutputFile::Link): by the
  // file itself until that was refused once (LinkThroughPathAfter), and
  // through its path from then on (OutputFile::LinkThroughPath). Safe on
  // several threads at once.
  Result Link(OutputFile& file, const Folder& folder, const std::string& name);

 private:
  std::atomic<bool> throughPath_{false};
};
