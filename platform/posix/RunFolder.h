#pragma once
// A run's private folder inside an output folder that other users may
// write (Linux): owned by the run's user, 0700, without ACLs, named
// ".korvane-XXXXXX.run". Every temporary file of the run is made in it, so
// no other user can read, remove, replace or link to one; its lock, which
// only the run's user can take (nobody else may open the folder), shows
// the run is alive.

#include <memory>
#include <string>

class RunFolder {
 public:
  // Removes what this user's runs that have ended left in `folder` (an open
  // descriptor): their temporary files, and their folders where that
  // empties them. Then makes this run's own folder under a name no one can
  // foresee, checks it is the folder made, and locks it. nullptr when none
  // can be made.
  static std::unique_ptr<RunFolder> Make(int folder);

  // Removes the run's temporary files left in the folder, then the folder.
  ~RunFolder();
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;

  int fd() const { return fd_; }
  const std::string& name() const { return name_; }

 private:
  RunFolder(int folder, int fd, std::string name) : folder_(folder), fd_(fd), name_(std::move(name)) {}

  int folder_;  // Not owned.
  int fd_;
  std::string name_;
};
