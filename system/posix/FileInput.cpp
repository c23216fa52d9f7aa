#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
#include <utility>

#include "system/InputFile.h"
#include "system/posix/Reading.h"
#include "system/posix/StatState.h"
#include "system/posix/MountRecord.h"
#include "system/posix/OwnLinks.h"

namespace {

// Opens for reading the regular file that `located` (an O_PATH descriptor)
// holds, and no other: through its entry under /proc, or, where there is
// none, by `name` in `folder` (without following) as long as that is still
// the same file.
int ReopenForReading(int located, const struct stat& info, int folder, const std::string& name) {
  // A path only the kernel makes: it leads to the file `located` holds,
  // whatever has happened to the names in the folder since.
  const std::string entry = "/proc/self/fd/" + std::to_string(located);
  int fd = ::open(entry.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);  // The kernel's own path.
  if (fd >= 0 || errno != ENOENT) return fd;
  // O_NONBLOCK keeps a FIFO put there meanwhile from blocking the open.
  fd = ::openat(folder, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  struct stat opened {};
  if (fd >= 0 && (::fstat(fd, &opened) != 0 || FileIdOf(opened) != FileIdOf(info))) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Opens the input `name` in `folder`. The entry is opened without following
// it: a regular file is read as found (O_NONBLOCK keeps a FIFO from blocking
// the open; the caller refuses all but a regular file). A symbolic link is
// followed only where every link on the way to the file belongs to this
// process's user or root (WalkOwnLinks): what it leads to must be a regular
// file too, and is the file read, whatever happens to the names meanwhile.
// -1 on a failure, with `failed` its cause.
int OpenInput(int folder, const std::string& name, struct stat& info, Result& failed) {
  const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0 && errno != ELOOP) {
    failed = Result::Failed("openat", name, errno);
    return -1;
  }
  if (fd >= 0) {
    if (::fstat(fd, &info) == 0) return fd;
    failed = Result::Failed("fstat", name, errno);
    ::close(fd);
    return -1;
  }
  OwnLinkWalk walk;
  if (!WalkOwnLinks(folder, name, walk)) {
    failed = Result::Failed("openat", name, errno);
    return -1;
  }
  info = walk.info;
  if (!S_ISREG(info.st_mode)) return -1;  // Told as no file by the caller.
  const int reopened = ReopenForReading(walk.target, info, walk.parent, walk.last);
  if (reopened < 0) failed = Result::Failed("open", name, errno);
  return reopened;
}

// The access ACL of the open `fd` into `acl`; false where it cannot be read
// (none at all, or a file system without ACLs, is no failure: `refused`
// tells the latter).
bool ReadAcl(int fd, std::string& acl, bool& refused) {
  for (;;) {
    const ssize_t size = ::fgetxattr(fd, "system.posix_acl_access", nullptr, 0);
    refused = size < 0 && (errno == ENOTSUP || errno == EOPNOTSUPP);
    if (size < 0) return errno == ENODATA || refused;
    acl.resize(static_cast<size_t>(size));
    const ssize_t got = ::fgetxattr(fd, "system.posix_acl_access", acl.data(), acl.size());
    if (got >= 0) {
      acl.resize(static_cast<size_t>(got));
      return true;
    }
    if (errno != ERANGE) return false;
  }
}

// An input opened for reading, by its descriptor.
class DescriptorInput : public InputFile {
 public:
  DescriptorInput(int fd, std::string name, const FileFacts& facts) : fd_(fd), name_(std::move(name)), facts_(facts) {}
  ~DescriptorInput() override { ::close(fd_); }

  const FileFacts& Facts() const override { return facts_; }

  Result Read(char* to, size_t size, size_t& got) override {
    got = 0;
    for (;;) {
      const ssize_t read = ::read(fd_, to, size);
      if (read >= 0) {
        got = static_cast<size_t>(read);
        return Result::Done();
      }
      if (errno != EINTR) return Result::Failed("read", name_, errno);
    }
  }

  Result Seek(uint64_t offset) override {
    // Beyond any file: not asked.
    if (offset > static_cast<uint64_t>(INT64_MAX)) return Result::Failed("lseek", name_, -1);
    if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) return Result::Failed("lseek", name_, errno);
    return Result::Done();
  }

  Result Look(FileState& now) override {
    struct stat info {};
    if (::fstat(fd_, &info) != 0) return Result::Failed("fstat", name_, errno);
    now = StateOf(info);
    return Result::Done();
  }

  // A file system that tells no holes (EINVAL) has data everywhere; so has a
  // file that changed meanwhile, which the final state check catches.
  void FindData(uint64_t offset, uint64_t& dataStart, uint64_t& dataEnd) override {
    dataStart = offset;
    dataEnd = facts_.state.size;
    if (offset > static_cast<uint64_t>(INT64_MAX)) return;
    const off_t data = ::lseek(fd_, static_cast<off_t>(offset), SEEK_DATA);
    if (data < 0) {
      // No data past `offset`: a hole to the end of the file.
      if (errno == ENXIO) dataStart = dataEnd;
      return;
    }
    dataStart = static_cast<uint64_t>(data);
    const off_t hole = ::lseek(fd_, data, SEEK_HOLE);
    dataEnd = hole < data ? facts_.state.size : static_cast<uint64_t>(hole);
  }

  void WillReadThrough() override { ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL); }

 private:
  const int fd_;
  const std::string name_;
  const FileFacts facts_;
};

}  // namespace

FileSystem::OpenedInput OpenInputFile(const Folder& folder, const std::string& name) {
  struct stat info {};
  Result failed = Result::Done();
  const int fd = OpenInput(static_cast<int>(folder.handle()), name, info, failed);
  if (fd < 0 && !failed.done()) return {nullptr, failed};
  if (fd < 0 || !S_ISREG(info.st_mode)) {
    if (fd >= 0) ::close(fd);
    return {nullptr, Result::Failed("fstat", name, -1, Result::Why::kNotAFile)};
  }
  FileFacts facts;
  facts.ownersKnown = true;
  facts.owner = info.st_uid;
  facts.group = info.st_gid;
  facts.mode = info.st_mode & 07777;
  facts.identified = true;
  facts.id = FileIdOf(info);
  facts.state = StateOf(info);
  facts.storedMode = info.st_mode & 07777;
  // A file system that refused extended attributes once keeps none: its
  // files' ACLs are not asked for one by one (each a round trip on FUSE).
  MountFacts& mount = MountFactsOf(fd, static_cast<uint64_t>(info.st_dev));
  if (!mount.extendedRefused.load(std::memory_order_relaxed)) {
    bool refused = false;
    facts.aclUnread = !ReadAcl(fd, facts.acl, refused);
    if (facts.aclUnread) facts.acl.clear();
    if (refused && mount.record.known) mount.extendedRefused.store(true, std::memory_order_relaxed);
  }
  return {std::make_unique<DescriptorInput>(fd, name, facts), Result::Done()};
}
