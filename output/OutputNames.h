#pragma once
// Which name in the output folder an output may take: its input's own name
// and only that, never another name of a file that stands there (its 8.3
// short name, its name in another letter case), and never a name the folder
// takes for an earlier input's.

#include <string>
#include <unordered_set>

#include "system/FileSystem.h"
#include "system/Folder.h"
#include "framework/NameBlock.h"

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


 private:
  bool folds_ = false;
  bool tellsNames_ = false;
  bool listed_ = false;  // Whether the listing went to its end.
  NameBlock standing_;   // The names listed, in byte order.
};

// Which of a run's inputs a folder that folds names (OutputNames::folds)
// takes for an earlier one's. Two names are one there when they differ only
// in the letter case of ASCII letters (a letter other than ASCII, or a byte
// after a byte above ASCII, which may be the second byte of a double-byte
// character, is compared as it is; the look at the act tells the rest).
class EarlierNames {
 public:
  explicit EarlierNames(bool folds) : folds_(folds) {}

  // Whether the folder takes `name`, the next of the run's inputs in the
  // order they are converted, for one asked about before. Never where the
  // folder keeps names apart. Asked once for each input, from one thread.
  bool Taken(const std::string& name);

 private:
  bool folds_;
  // The inputs asked about so far, folded; only where the folder folds.
  std::unordered_set<std::string> seen_;
};
