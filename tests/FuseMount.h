#pragma once
// A FUSE file system of the tests mounted for as long as the object lives.

#include <string>
#include <vector>

class FuseMount {
 public:
  // Starts `command` (its first word the file system's program, which mounts
  // at `mountPoint` and runs in the foreground) and waits up to ten seconds
  // for the mount to show.
  FuseMount(const std::vector<std::string>& command, const std::string& mountPoint);
  // Unmounts and waits for the file system's program to end.
  ~FuseMount();
  FuseMount(const FuseMount&) = delete;
  FuseMount& operator=(const FuseMount&) = delete;

  // Whether the mount showed; it does not where the process lacks root or
  // /dev/fuse.
  bool mounted() const { return mounted_; }

  // Unmounts now, and waits for the program, so that everything it logged
  // is written out.
  void Unmount();

 private:
  std::string mountPoint_;
  int helper_ = -1;
  bool mounted_ = false;
};
