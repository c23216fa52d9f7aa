#include "platform/posix/RunFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/SignalCleanup.h"
#include "platform/Threads.h"

namespace {

// A file system that keeps no permission bits or ACLs (FAT, SMB shares,
// some FUSE ones) refuses to set them with one of these.
bool Refused(int error) { return error == EPERM || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP; }

// The user the process runs as, asked once: the clean-up compares it with
// the owner of every entry named like a run folder.
uid_t Runner() {
  static const uid_t runner = ::geteuid();
  return runner;
}

// Whether `info` is a folder as a run makes its own: this user's, entered by
// this user alone. A set-group-ID bit is what a parent folder passes on.
bool IsPrivate(const struct stat& info) {
  return S_ISDIR(info.st_mode) && info.st_uid == Runner() && (info.st_mode & 05777) == 0700;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Calls `visit(name)` for each entry of the folder open as `fd` but "." and
// "..". False where the folder cannot be listed.
template <typename Visit>
bool ForEachEntry(int fd, Visit visit) {
  const int listed = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listed < 0) return false;
  DIR* dir = ::fdopendir(listed);
  if (dir == nullptr) {
    ::close(listed);
    return false;
  }
  while (const dirent* entry = ::readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) visit(*entry);
  }
  ::closedir(dir);
  return true;
}

// Removes from the run folder open as `fd` the files a run of this user made
// there and left: named exactly as its temporary files, regular, this
// user's, with no other link. Anything else stays, and keeps the folder.
void RemoveTemporaries(int fd, const RunNames& names) {
  ForEachEntry(fd, [fd, &names](const dirent& entry) {
    if (!names.isTemporaryName(entry.d_name)) return;
    struct stat info {};
    if (::fstatat(fd, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode) &&
        info.st_uid == Runner() && info.st_nlink == 1) {
      ::unlinkat(fd, entry.d_name, 0);
    }
  });
}

// Removes the folder `name` of `folder` while it is still the folder open as
// `fd`, and only where it is empty (the system refuses otherwise).
void RemoveFolder(int folder, int fd, const std::string& name) {
  struct stat opened {};
  struct stat named {};
  if (::fstat(fd, &opened) == 0 && ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
      SameFile(opened, named)) {
    ::unlinkat(folder, name.c_str(), AT_REMOVEDIR);
  }
}

// Removes what a run that has ended left in the folder `name` of `folder`:
// only where the folder is this user's private one, and no run holds its
// lock any longer. `seen` is the entry as a look without following found it.
void RemoveIfEnded(int folder, const char* name, const struct stat& seen, const RunNames& names) {
  const int fd = ::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && IsPrivate(info) && SameFile(info, seen) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    RemoveTemporaries(fd, names);
    RemoveFolder(folder, fd, name);
  }
  ::close(fd);
}

// Names looked at by one thread before the look is spread over more.
constexpr size_t kLooksPerThread = 4096;

// Calls `look(i)` for i below `count`, spread over up to as many threads as
// the machine has cores: a look is one system call, which is most of what
// many candidates cost, and looks at different names do not wait for each
// other.
template <typename Look>
void SpreadOverCores(size_t count, Look look) {
  std::atomic<size_t> next{0};
  const auto take = [&] {
    for (size_t i = next++; i < count; i = next++) look(i);
  };
  RunOnThreads(static_cast<unsigned>(std::min<size_t>(std::thread::hardware_concurrency(), count / kLooksPerThread)),
               take);
}

// Candidates gathered before they are looked at: enough to keep every core
// busy, few enough that a folder of millions costs no more memory than
// this.
constexpr size_t kCandidatesAtOnce = 65536;

// Goes once through every entry of `folder`. An entry is looked at only
// where its name has the form of a run folder, and opened only where one
// look without following shows this user's private folder: other users'
// decoys cost a look each, and cannot hide a folder behind them.
void RemoveEnded(int folder, const RunNames& names) {
  // The candidates' names, one after another, each ended by a NUL.
  std::string candidates;
  std::vector<size_t> starts;
  const auto lookAtCandidates = [&] {
    SpreadOverCores(starts.size(), [&](size_t i) {
      const char* name = candidates.c_str() + starts[i];
      struct stat info {};
      if (::fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && IsPrivate(info)) {
        RemoveIfEnded(folder, name, info, names);
      }
    });
    candidates.clear();
    starts.clear();
  };
  ForEachEntry(folder, [&](const dirent& entry) {
    if ((entry.d_type != DT_DIR && entry.d_type != DT_UNKNOWN) || !names.isFolderName(entry.d_name)) return;
    starts.push_back(candidates.size());
    candidates.append(entry.d_name).push_back('\0');
    if (starts.size() == kCandidatesAtOnce) lookAtCandidates();
  });
  lookAtCandidates();
}

// Whether the folder open as `fd` holds no entry.
bool IsEmpty(int fd) {
  bool empty = true;
  return ForEachEntry(fd, [&empty](const dirent&) { empty = false; }) && empty;
}

// Opens the folder `name` just made in `folder` and makes sure it is that
// folder before anything is changed in it or put in it: this user's, with
// the mode it was made with, one link from its parent, empty, and locked by
// no other run. Only then is it made private: no set-group-ID bit a parent
// passed on, no ACL, so that the files made in it are private as well. -1
// where it is not the folder made (another took its name meanwhile); that
// one is left exactly as it was found.
int OpenMade(int folder, const std::string& name) {
  const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat info {};
  // The mode asked for was 0700; a default ACL of the parent may have taken
  // bits of the owner's away, never given any to others.
  bool made = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == Runner() &&
              (info.st_mode & 05077) == 0 && info.st_nlink == 2 && IsEmpty(fd) &&
              ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  made = made && (::fchmod(fd, 0700) == 0 || Refused(errno));
  for (const char* acl : {"system.posix_acl_default", "system.posix_acl_access"}) {
    made = made && (::fremovexattr(fd, acl) == 0 || errno == ENODATA || Refused(errno));
  }
  // A folder removed between its making and its lock has no links left.
  made = made && ::fstat(fd, &info) == 0 && info.st_nlink > 0;
  if (!made) ::close(fd);
  return made ? fd : -1;
}

}  // namespace

std::unique_ptr<RunFolder> RunFolder::Make(const Folder& output, const RunNames& names) {
  const int folder = static_cast<int>(output.handle());
  if (folder < 0) return nullptr;
  RemoveEnded(folder, names);
  std::unique_ptr<SyncedDirectory> synced = SyncedDirectory::Open(folder);
  if (!synced) return nullptr;
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const std::string name = names.folderName(attempt);
    int fd = -1;
    int error = 0;
    // A signal that ends the run removes the folder once its files are gone.
    CreateRemovedOnSignal(
        output, name,
        [&] {
          if (::mkdirat(folder, name.c_str(), 0700) != 0) {
            error = errno;
            return false;
          }
          fd = OpenMade(folder, name);
          return fd >= 0;
        },
        true);
    if (fd >= 0) return std::unique_ptr<RunFolder>(new RunFolder(fd, output, name, names, std::move(synced)));
    // Taken, or not the folder made: whatever stands at that name stays as
    // it is, and another name is tried.
    if (error != 0 && error != EEXIST) return nullptr;
  }
  return nullptr;
}

RunFolder::~RunFolder() {
  const int fd = static_cast<int>(handle());
  const int output = static_cast<int>(within()->handle());
  RemoveTemporaries(fd, names_);
  // Forgotten by the signal clean-up before it goes, and outside the lock
  // that clean-up takes as it removes.
  ForgetRemoveOnSignal(*within(), name_);
  RemoveFolder(output, fd, name_);
}
