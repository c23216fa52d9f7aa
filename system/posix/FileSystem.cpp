#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <memory>
#include <string>

#include "system/FileSystem.h"
#include "system/posix/FileAttributes.h"
#include "system/posix/DescriptorFile.h"
#include "system/posix/ListFolder.h"
#include "system/posix/MountRecord.h"
#include "system/posix/NameFolding.h"
#include "system/posix/Outcome.h"
#include "system/posix/Reading.h"
#include "system/posix/StatState.h"

namespace {

// Temporary files are readable by their owner alone until they are complete.
constexpr mode_t kPrivate = 0600;

// The umask of the process. Reading it sets it, and it is set back at
// once: called once, as the file system is made (SystemFileSystem, first
// asked for before any other thread runs), so that no file another thread
// creates meanwhile is made under the wrong mask.
mode_t ProcessUmask() {
  const mode_t current = ::umask(077);
  ::umask(current);
  return current;
}

// `result`, a rename's, as a refused name where its error says the
// file system would not give the name (see Rename).
Result NameRefused(Result result) {
  const int error = result.error();
  if (result.done() || !(error == EINVAL || error == EPERM || error == EILSEQ || error == ENAMETOOLONG)) {
    return result;
  }
  return Result::Failed(result.operation(), result.name(), error, Result::Why::kRefused);
}

// A leftover reached by its name in its folder (FileSystem::OpenLeftover).
class NamedLeftover : public LeftoverFile {
 public:
  NamedLeftover(int folder, std::string name) : folder_(folder), name_(std::move(name)) {}

  Result LookAt(Entry& found) override {
    struct stat info {};
    if (::fstatat(folder_, name_.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return Outcome(-1, "stat", name_);
    FillEntry(info, found);
    return Result::Done();
  }

  bool HeldByNoOther() const override { return false; }

  Result Remove() override { return Outcome(::unlinkat(folder_, name_.c_str(), 0), "unlink", name_); }

 private:
  int folder_;
  std::string name_;
};

class PosixFileSystem : public FileSystem {
 public:
  size_t LongestPath() const override { return SIZE_MAX; }

  uint32_t CreationMask() override { return umask_; }

  bool PrivateRunFolders() const override { return true; }

  bool FoldsNames(const Folder& folder) override { return FoldsNamesAt(Descriptor(folder)); }

  // A descriptor does not tell the name it was opened by.
  bool TellsNamesFound() const override { return false; }

  // An O_PATH descriptor looks without opening the file itself; it is kept
  // to hold a regular file.
  Result LookAtTarget(const Folder& at, const std::string& name, Target& found) override {
    found = Target();
    const int fd = ::openat(Descriptor(at), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      if (errno == ENOENT) return Result::Done();
      return Outcome(-1, "open", name);
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
      const Result looked = Outcome(-1, "fstat", name);
      ::close(fd);
      return looked;
    }
    found.id = FileIdOf(info);
    if (S_ISDIR(info.st_mode)) {
      found.standing = Standing::kFolder;
    } else if (!S_ISREG(info.st_mode)) {
      // A symbolic link, FIFO, socket or device passes nothing on; a link is
      // never followed.
      found.standing = Standing::kOther;
    } else {
      found.standing = Standing::kFile;
      // Unreadable attributes leave the owner alone with access.
      ReplacedFileAttributes(fd, info, found.attributes);
      found.held = std::make_unique<HeldDescriptor>(fd);
      return Result::Done();
    }
    ::close(fd);
    return Result::Done();
  }

  Created CreateNew(const Folder& folder, const std::string& name) override {
    const int fd =
        ::openat(Descriptor(folder), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kPrivate);
    Created created;
    if (fd < 0) {
      created.result = Outcome(-1, "open", name);
    } else {
      created.file = std::make_unique<DescriptorFile>(fd, name);
    }
    return created;
  }

  // Every new file is readable by its owner alone until it is finished,
  // whatever attributes it takes then.
  Created CreateFor(const Folder& folder, const std::string& name, const std::string&) override {
    return CreateNew(folder, name);
  }

  std::unique_ptr<OutputFile> CreateUnnamed(const Folder& folder) override {
    const int fd = ::openat(Descriptor(folder), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, kPrivate);
    return fd < 0 ? nullptr : std::make_unique<DescriptorFile>(fd, std::string());
  }

  bool TakesWriteOutHints() const override { return true; }

  OpenFileLimit OpenFiles() override {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return OpenFileLimit();
    return OpenFileLimit{static_cast<uint64_t>(limit.rlim_cur), static_cast<uint64_t>(limit.rlim_max)};
  }

  Result RaiseOpenFiles(uint64_t soft) override {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return Outcome(-1, "getrlimit", "");
    limit.rlim_cur = std::min(static_cast<rlim_t>(soft), limit.rlim_max);
    return Outcome(::setrlimit(RLIMIT_NOFILE, &limit), "setrlimit", "");
  }

  // Linking by the descriptor itself needs a privilege; the process's
  // folder of descriptors in /proc serves anyone. It is opened without
  // following a link at its name, and taken only where the opened folder is
  // the kernel's own (procfs), whatever stands at that path.
  bool LinksUnnamedFiles() override {
    const int fd = ::openat(AT_FDCWD, "/proc/self/fd", O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct statfs info {};
    const bool proc = ::fstatfs(fd, &info) == 0 && static_cast<unsigned long>(info.f_type) == PROC_SUPER_MAGIC;
    ::close(fd);
    return proc;
  }

  bool List(const Folder& folder, const std::function<void(std::string_view, Listed)>& visit) override {
    return ListFolder(Descriptor(folder), [&](std::string_view name, unsigned char type) {
      visit(name, type == DT_DIR       ? Listed::kFolder
                  : type == DT_REG     ? Listed::kFile
                  : type == DT_UNKNOWN ? Listed::kUnknown
                                       : Listed::kOther);
    });
  }

  Result LookAt(const Folder& folder, const std::string& name, Entry& found) override {
    struct stat info {};
    const Result looked = Outcome(::fstatat(Descriptor(folder), name.c_str(), &info, AT_SYMLINK_NOFOLLOW), "stat", name);
    if (looked) (void)FillEntry(info, found);
    return looked;
  }

  bool LookAtFolder(const Folder& folder, Entry& found) override {
    struct stat info {};
    return ::fstat(Descriptor(folder), &info) == 0 && FillEntry(info, found);
  }

  std::unique_ptr<Folder> OpenFolder(const Folder& within, const std::string& name) override {
    const int fd = ::openat(Descriptor(within), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return nullptr;
    // Its device, learned once: the facts of its file system are asked by it.
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
      ::close(fd);
      return nullptr;
    }
    return std::make_unique<Folder>(fd, within, name, static_cast<uint64_t>(info.st_dev));
  }

  Made MakeFolder(const Folder& within, const std::string& name) override {
    if (::mkdirat(Descriptor(within), name.c_str(), 0700) == 0) return Made::kMade;
    return errno == EEXIST ? Made::kTaken : Made::kFailed;
  }

  bool TryLock(const Folder& folder) override { return ::flock(Descriptor(folder), LOCK_EX | LOCK_NB) == 0; }

  Result SetFolderMode(const Folder& folder, uint32_t mode) override {
    return AttributeOutcome(::fchmod(Descriptor(folder), static_cast<mode_t>(mode)), "fchmod", folder.text());
  }

  Result RemoveFolderExtended(const Folder& folder, const std::string& name) override {
    const int removed = ::fremovexattr(Descriptor(folder), name.c_str());
    return AttributeOutcome(removed != 0 && errno == ENODATA ? 0 : removed, "fremovexattr", folder.text());
  }

  Result RemoveFolder(const Folder& within, const std::string& name) override {
    return Outcome(::unlinkat(Descriptor(within), name.c_str(), AT_REMOVEDIR), "rmdir", name);
  }

  // Nothing is held: the look and the removal go by the name, in a run
  // folder no other user may enter.
  Leftover OpenLeftover(const Folder& folder, const std::string& name) override {
    Leftover leftover;
    leftover.file = std::make_unique<NamedLeftover>(Descriptor(folder), name);
    return leftover;
  }

  // One syncfs() for a whole batch of files costs about as much as one
  // fsync(), where a file's own fsync() before each rename made an in-place
  // run of 20,000 small files ten times slower. The run folder was opened
  // before any output was written, so its syncfs() reports a failure to
  // write back any of them. Only the file systems known to honour it are
  // trusted with that.
  bool SyncAllReachesFiles(const Folder& run) override {
    return SyncfsReachesFiles(MountFactsOf(run).record);
  }

  bool SyncAll(const Folder& run) override { return ::syncfs(Descriptor(run)) == 0; }

  // A name the file system cannot hold fails as invalid (FAT: EINVAL),
  // as not permitted (fusefat: EPERM; and a sticky folder's file of
  // another user), as a wrong sequence of bytes for its character set, or
  // as too long: the name is refused. exfat-fuse says ENOENT, which is a
  // refusal of the name where `from` still stands.
  Result Rename(const Folder& fromFolder, const std::string& from, const Folder& toFolder,
                const std::string& to) override {
    const Result renamed =
        Outcome(::renameat(Descriptor(fromFolder), from.c_str(), Descriptor(toFolder), to.c_str()), "rename", to);
    struct stat source {};
    if (renamed.error() == ENOENT &&
        ::fstatat(Descriptor(fromFolder), from.c_str(), &source, AT_SYMLINK_NOFOLLOW) == 0) {
      return Result::Failed("rename", to, ENOENT, Result::Why::kRefused);
    }
    return NameRefused(renamed);
  }

  // Linux has no share modes to keep writers out: an in-place replacement
  // exchanges the names and looks at what it took out instead.
  Holding HoldInput(const Folder&, const std::string& name) override {
    Holding none;
    none.result = Result::Failed("open", name, ENOTSUP, Result::Why::kUnsupported);
    return none;
  }
  Result RenameOntoHeld(const Folder&, const std::string&, const Folder&, const std::string& to) override {
    return Result::Failed("renameat", to, ENOTSUP, Result::Why::kUnsupported);
  }

  Result AddName(const Folder& folder, const std::string& name, const Folder& toFolder,
                 const std::string& to) override {
    const Result added = Outcome(::linkat(Descriptor(folder), name.c_str(), Descriptor(toFolder), to.c_str(), 0),
                                 "link", to);
    if (added.done() || (added.error() != EPERM && added.error() != EOPNOTSUPP)) return added;
    return Result::Failed("link", to, added.error(), Result::Why::kUnsupported);
  }

  // Some file systems (FUSE ones among them) cannot exchange: EINVAL. Once
  // refused, the exchange is not asked again on that file system (on a
  // network one, each refusal is a round trip to the server).
  Result Exchange(const Folder& aFolder, const std::string& a, const Folder& bFolder,
                  const std::string& b) override {
    return RenameOnce(aFolder, a, bFolder, b, RENAME_EXCHANGE, &MountFacts::exchangeRefused);
  }

  Result MoveIfFree(const Folder& fromFolder, const std::string& from, const Folder& toFolder,
                    const std::string& to) override {
    // EINVAL is a file system without such renames here (FUSE ones).
    const Result moved = RenameOnce(fromFolder, from, toFolder, to, RENAME_NOREPLACE, &MountFacts::noReplaceRefused);
    return moved.why() == Result::Why::kUnsupported ? moved : NameRefused(moved);
  }

  // fsync() of the folder. A file system that cannot sync a directory at
  // all says EINVAL; a folder opened only to pass through it (O_PATH, where
  // the process may write into it but not read it) EBADF.
  Result SyncFolder(const Folder& folder) override {
    if (::fsync(Descriptor(folder)) == 0) return Result::Done();
    const int error = errno;
    return Result::Failed("fsync", folder.text(), error,
                          error == EINVAL  ? Result::Why::kUnsupported
                          : error == EBADF ? Result::Why::kRefused
                                           : Result::Why::kOther);
  }

  Result Remove(const Folder& folder, const std::string& name) override {
    const int removed = ::unlinkat(Descriptor(folder), name.c_str(), 0);
    return Outcome(removed != 0 && errno == ENOENT ? 0 : removed, "unlink", name);
  }

  // A read lease is granted only where no descriptor of the file is open
  // for writing, in any process (one open for reading writes nothing). It
  // is let go of at once: a program that opens the file for writing
  // meanwhile waits that instant, no more.
  // The kernel tells a break of the lease with SIGIO, which would end the
  // process: it is ignored (nothing else in the program uses it). The file
  // is opened without blocking on another's lease. EAGAIN: another has the
  // file open; EINVAL (a file system without leases) or EACCES (another
  // user's file, for a process without CAP_LEASE): nothing can be told.
  // A file system that refused a lease once (EINVAL) is not asked again.
  Result OpenForWriting(const Folder& folder, const std::string& name) override {
    static const bool ignored = ::signal(SIGIO, SIG_IGN) != SIG_ERR;
    (void)ignored;
    if (anyLeaseRefused_.load(std::memory_order_relaxed) &&
        MountFactsOf(folder).leaseRefused.load(std::memory_order_relaxed)) {
      return Result::Failed("fcntl", name, EINVAL, Result::Why::kUnsupported);
    }
    const int fd =
        ::openat(Descriptor(folder), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
      const int error = errno;
      return Result::Failed("open", name, error,
                            error == EWOULDBLOCK ? Result::Why::kBusy : Result::Why::kUnsupported);
    }
    Result told = Result::Done();
    if (::fcntl(fd, F_SETLEASE, F_RDLCK) != 0) {
      const int error = errno;
      told = Result::Failed("fcntl", name, error, error == EAGAIN ? Result::Why::kBusy : Result::Why::kUnsupported);
      // Only a regular file's refusal is its file system's: any other file
      // (a folder put at an input's name) takes no lease anywhere.
      struct stat info {};
      if (error == EINVAL && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        MountFacts& facts = MountFactsOf(fd, static_cast<uint64_t>(info.st_dev));
        if (facts.record.known) {
          facts.leaseRefused.store(true, std::memory_order_relaxed);
          anyLeaseRefused_.store(true, std::memory_order_relaxed);
        }
      }
    } else {
      (void)::fcntl(fd, F_SETLEASE, F_UNLCK);
    }
    ::close(fd);
    return told;
  }

  // Reading (system/posix/Reading.h).
  OpenedFolder OpenFolderByText(const std::string& text) override { return ::OpenFolderByText(text); }
  OpenedInput OpenInput(const Folder& folder, const std::string& name) override {
    return OpenInputFile(folder, name);
  }

 private:
  static int Descriptor(const Folder& folder) { return static_cast<int>(folder.handle()); }

  // renameat2() of `from` onto `to` with `flags`, unless the file system of
  // `toFolder` refused such a rename before (`refused`, learned by the
  // first EINVAL): then refused at once, as it was. Until any file system
  // refused one, no record need be looked up first.
  Result RenameOnce(const Folder& fromFolder, const std::string& from, const Folder& toFolder, const std::string& to,
                    unsigned flags, std::atomic<bool> MountFacts::*refused) {
    MountFacts* facts = nullptr;
    if (anyRenameRefused_.load(std::memory_order_relaxed)) {
      facts = &MountFactsOf(toFolder);
      if ((facts->*refused).load(std::memory_order_relaxed)) {
        return Result::Failed("renameat2", to, EINVAL, Result::Why::kUnsupported);
      }
    }
    const Result renamed =
        Outcome(::renameat2(Descriptor(fromFolder), from.c_str(), Descriptor(toFolder), to.c_str(), flags),
                "renameat2", to);
    if (renamed.error() == EINVAL) {
      if (facts == nullptr) facts = &MountFactsOf(toFolder);
      if (facts->record.known) {
        (facts->*refused).store(true, std::memory_order_relaxed);
        anyRenameRefused_.store(true, std::memory_order_relaxed);
      }
    }
    return renamed;
  }

  const mode_t umask_ = ProcessUmask();
  // Whether any file system refused an exchange or a rename without
  // replacing (RenameOnce), or a lease (OpenForWriting).
  std::atomic<bool> anyRenameRefused_{false};
  std::atomic<bool> anyLeaseRefused_{false};
};

}  // namespace

FileSystem& SystemFileSystem() {
  static PosixFileSystem system;
  return system;
}
