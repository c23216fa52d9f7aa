#pragma once
// A run's private folder inside an output folder that other users may
// write (Linux): owned by the run's user, 0700, without ACLs, under a name
// no one can foresee. Every temporary file of the run is made in it, so no
// other user can read, remove, replace or link to one; its lock, which only
// the run's user can take (nobody else may open the folder), shows the run
// is alive. It also holds what the syncs of the output folder go through.

#include <memory>
#include <string>

#include "platform/FileSystem.h"
#include "platform/Folder.h"
#include "platform/posix/SyncedDirectory.h"

class RunFolder : public Folder {
 public:
  // Removes what this user's runs that have ended left in `output`: their
  // temporary files, and their folders where that empties them. Then makes
  // this run's own folder, checks it is the folder made, and locks it; and
  // readies `output` for syncs. nullptr when that cannot be done.
  static std::unique_ptr<RunFolder> Make(const Folder& output, const RunNames& names);

  // Removes the run's temporary files left in the folder, then the folder.
  ~RunFolder() override;

  // The output folder's syncs.
  const SyncedDirectory& synced() const { return *synced_; }

 private:
  RunFolder(int fd, const Folder& output, const std::string& name, const RunNames& names,
            std::unique_ptr<SyncedDirectory> synced)
      : Folder(fd, output, name), name_(name), names_(names), synced_(std::move(synced)) {}

  std::string name_;
  RunNames names_;
  std::unique_ptr<SyncedDirectory> synced_;
};
