#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/DeleteFile.h"
#include "platform/SignalCleanup.h"
#include "platform/TemporaryName.h"

namespace {

// Gathered bytes are handed to the file in pieces of this size.
constexpr size_t kDrainSize = 1 << 20;

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

// A file system that keeps no Unix owners or permission bits (FAT and exFAT,
// SMB shares) refuses to set them with one of these, whoever asks; so does
// the system when the process may not give a file away. The new file then
// gets what the file system gives it, and the conversion goes on.
bool IsRefusedAttribute(int error) { return error == EPERM || error == ENOSYS || error == EOPNOTSUPP; }

// Whether a call that sets an attribute set it, or was refused as above.
bool KeptOrRefused(int result) { return result == 0 || IsRefusedAttribute(errno); }

// Gives the file `fd` the owner and group of `replaced`. A process that may
// not give a file away may still give it a group of its own: that alone is
// tried when both are refused.
int CopyOwner(int fd, const struct stat& replaced) {
  const int both = ::fchown(fd, replaced.st_uid, replaced.st_gid);
  if (both == 0 || errno != EPERM) return both;
  return ::fchown(fd, static_cast<uid_t>(-1), replaced.st_gid);
}

}  // namespace

AtomicFile::AtomicFile(const std::string& path) : TextOutput(kDrainSize), path_(path) {
  struct stat target {};
  if (::stat(path.c_str(), &target) == 0 && S_ISDIR(target.st_mode)) return;
  // Blocked until the file is known to the signal handler, so that an
  // interrupt can never leave it behind.
  const SignalBlock block;
  for (unsigned attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
    temporaryPath_ = TemporaryPathBeside(path, attempt);
    // 0666 less the umask: the permission bits of a plainly created file.
    fd_ = ::open(temporaryPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0 && errno != EEXIST) break;
  }
  if (fd_ < 0) {
    temporaryPath_.clear();
    return;
  }
  RemoveOnSignal(temporaryPath_.c_str());
}

AtomicFile::~AtomicFile() { Discard(); }

bool AtomicFile::Drain(std::string_view bytes) { return fd_ >= 0 && WriteAll(static_cast<int>(fd_), bytes.data(), bytes.size()); }

void AtomicFile::Discard() {
  if (fd_ >= 0) ::close(static_cast<int>(fd_));
  fd_ = -1;
  if (temporaryPath_.empty()) return;
  DeleteFileA(temporaryPath_);
  ForgetRemoveOnSignal();
  temporaryPath_.clear();
}

bool AtomicFile::TakeOverOwnershipAndSync() {
  struct stat replaced {};
  if (::stat(path_.c_str(), &replaced) != 0) return true;  // Nothing to replace.
  // Owner and group first: changing them clears the set-user-ID and
  // set-group-ID bits, which the permission bits then set again. Synced
  // before the rename, so a crash never leaves the old name on a file whose
  // content has not reached the disk yet.
  const int fd = static_cast<int>(fd_);
  return KeptOrRefused(CopyOwner(fd, replaced)) && KeptOrRefused(::fchmod(fd, replaced.st_mode & 07777)) &&
         ::fsync(fd) == 0;
}

bool AtomicFile::Commit() {
  if (fd_ < 0) return false;
  bool done = Flush() && TakeOverOwnershipAndSync();
  done = (::close(static_cast<int>(fd_)) == 0) && done;
  fd_ = -1;
  done = done && ::rename(temporaryPath_.c_str(), path_.c_str()) == 0;
  if (done) {
    ForgetRemoveOnSignal();
    temporaryPath_.clear();
  }
  Discard();
  return done;
}
