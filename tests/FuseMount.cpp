/*
 * Starts a helper that mounts a file system, then waits up to ten seconds for the mount point's
 * device number to change, stopping early if the helper exits. Unmount, also run by the
 * destructor, detaches the mount and reaps the helper, sending it SIGTERM only when it never
 * mounted.
 */
#include "FuseMount.h"

#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "TestSupport.h"

namespace {

dev_t DeviceOf(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_dev : 0;
}

}  // namespace

FuseMount::FuseMount(const std::vector<std::string>& command, const std::string& mountPoint)
    : mountPoint_(mountPoint) {
  // The device before the helper starts, or 0 if stat fails.
  const dev_t unmounted = DeviceOf(mountPoint);
  helper_ = SpawnProgram(command);
  for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
       std::chrono::steady_clock::now() < until;) {
    if (DeviceOf(mountPoint) != unmounted) {
      mounted_ = true;
      return;
    }
    int status = 0;
    if (::waitpid(helper_, &status, WNOHANG) == helper_) {  // It could not mount.
      // The helper is already reaped here, so -1 keeps Unmount from waiting for it.
      helper_ = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

FuseMount::~FuseMount() { Unmount(); }

void FuseMount::Unmount() {
  if (mounted_) ::umount2(mountPoint_.c_str(), MNT_DETACH);
  if (helper_ < 0) return;
  if (!mounted_) ::kill(helper_, SIGTERM);
  WaitForExit(helper_);
  helper_ = -1;
  mounted_ = false;
}
