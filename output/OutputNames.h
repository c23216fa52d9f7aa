#pragma once
// Which name in the output folder an output may take: its input's own name
// and only that, never another name of a file that stands there (its 8.3
// short name, its name in another letter case), and never a name the folder
// takes for an earlier input's.

#include <string>
#include <unordered_set>
#include <vector>

#include "system/FileSystem.h"
#include "system/Folder.h"

class OutputNames {
 public:
  // Learns once whether `folder` takes names that differ in letter case
  // for one (FileSystem::FoldsNames) and, where it does and a look cannot
  // tell a found file's own name (FileSystem::TellsNamesFound), lists the
  // names that stand in it now. Made before the first output is written.
  OutputNames(FileSystem& fileSystem, const Folder& folder);

  // Whether `found`, what a look at `name` found, is stored under `name`
  // itself: as the look tells where it can; where it cannot and the folder
  // folds names, only where `name` stood in the folder's listing (a file
  // reached by a name that did not stand there was reached through another
  // name of its own, or came after the listing: either way not the file
  // the name was meant for); anywhere else, always. Nothing found is no
  // file of another name.
  bool ReachesItself(const std::string& name, const FileSystem::Target& found) const;

  // Whether the folder folds names: a name that was free at the look is
  // then taken only while it is still free at the act (no file that the
  // name reaches came meanwhile).
  bool folds() const { return folds_; }

  // For `names`, a run's inputs in the order they are converted: whether
  // the folder takes each for an earlier one's. Where it folds names, two
  // names are one when they differ only in the letter case of ASCII
  // letters (a letter other than ASCII, or a byte after a byte above
  // ASCII, which may be the second byte of a double-byte character, is
  // compared as it is; the look at the act tells the rest).
  std::vector<bool> TakenForEarlier(const std::vector<std::string>& names) const;

 private:
  bool folds_ = false;
  bool tellsNames_ = false;
  bool listed_ = false;  // Whether the listing went to its end.
  std::unordered_set<std::string> standing_;
};
