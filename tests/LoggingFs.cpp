// A file system for the tests that passes everything through to a backing
// directory and logs the requests that decide durability, in the order they
// come, one a line: "CREATE path", "WRITE path", "FSYNC path", "RELEASE
// path", "RENAME from to", "LINK from to", "UNLINK path", "FSYNCDIR path".
// A sync of the whole file system never reaches a FUSE file system, so only
// an FSYNC of a file puts its bytes on disk here, as on many network mounts.
// Given a refusal, it answers every chmod and chown with that error number,
// as file systems that keep no Unix owners or permission bits do (FAT and
// exFAT sticks, SMB shares). Given ROOT-OWNS-ALL, it reports every file
// and link as root's and lets every user in (allow_other), as a user's own
// FUSE mount may: what owners it shows are its word, not the kernel's.
// Given NO-EXCHANGE, it refuses every rename with flags (an exchange, a
// rename without replacing) as EINVAL, as sshfs does. Given FSNAME=NAME,
// the mount shows NAME as its name in the table of mounts, as any user may
// name his own.
//
// Usage: korvane_logging_fs BACKING MOUNTPOINT LOG [ENOSYS|EPERM|EOPNOTSUPP] [ROOT-OWNS-ALL] [NO-EXCHANGE]
//                           [FSNAME=NAME]
// Runs in the foreground until MOUNTPOINT is unmounted.
#define FUSE_USE_VERSION 31
#include <dirent.h>
#include <fcntl.h>
#include <fuse.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string backing;
int refusal = 0;  // The answer to chmod and chown; 0: they are done.
bool rootOwnsAll = false;  // Every file shown as root's.
bool noExchange = false;   // Renames with flags (exchange, no replacing) refused.
FILE* logFile = nullptr;

std::string Backing(const char* path) { return backing + path; }

// Logs one request; the log is read while the file system still runs.
void Log(const char* request, const char* path, const char* second = nullptr) {
  if (second) {
    std::fprintf(logFile, "%s %s %s\n", request, path, second);
  } else {
    std::fprintf(logFile, "%s %s\n", request, path);
  }
  std::fflush(logFile);
}

// The result of a system call as FUSE wants it: 0, or the negated errno.
int Result(int result) { return result < 0 ? -errno : 0; }

int Fd(const fuse_file_info* file) { return static_cast<int>(file->fh); }

int GetAttr(const char* path, struct stat* info, fuse_file_info* file) {
  const int result = Result(file ? ::fstat(Fd(file), info) : ::lstat(Backing(path).c_str(), info));
  if (rootOwnsAll) {
    info->st_uid = 0;
    info->st_gid = 0;
  }
  return result;
}

int ReadDirectory(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*, fuse_readdir_flags) {
  DIR* dir = ::opendir(Backing(path).c_str());
  if (dir == nullptr) return -errno;
  while (const dirent* entry = ::readdir(dir)) fill(buffer, entry->d_name, nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
  ::closedir(dir);
  return 0;
}

int Open(const char* path, fuse_file_info* file) {
  const int fd = ::open(Backing(path).c_str(), file->flags);
  if (fd < 0) return -errno;
  file->fh = static_cast<uint64_t>(fd);
  return 0;
}

int Create(const char* path, mode_t mode, fuse_file_info* file) {
  Log("CREATE", path);
  const int fd = ::open(Backing(path).c_str(), file->flags, mode);
  if (fd < 0) return -errno;
  file->fh = static_cast<uint64_t>(fd);
  return 0;
}

int Read(const char*, char* buffer, size_t size, off_t offset, fuse_file_info* file) {
  const ssize_t got = ::pread(Fd(file), buffer, size, offset);
  return got < 0 ? -errno : static_cast<int>(got);
}

int Write(const char* path, const char* buffer, size_t size, off_t offset, fuse_file_info* file) {
  Log("WRITE", path);
  const ssize_t put = ::pwrite(Fd(file), buffer, size, offset);
  return put < 0 ? -errno : static_cast<int>(put);
}

int Release(const char* path, fuse_file_info* file) {
  Log("RELEASE", path);
  return Result(::close(Fd(file)));
}

int Sync(const char* path, int, fuse_file_info* file) {
  Log("FSYNC", path);
  return Result(::fsync(Fd(file)));
}

int SyncDirectory(const char* path, int, fuse_file_info*) {
  Log("FSYNCDIR", path);
  const int fd = ::open(Backing(path).c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return -errno;
  const int synced = Result(::fsync(fd));
  ::close(fd);
  return synced;
}

int Rename(const char* from, const char* to, unsigned int flags) {
  if (noExchange && flags != 0) {
    Log("RENAME-REFUSED", from, to);
    return -EINVAL;
  }
  Log("RENAME", from, to);
  return Result(::renameat2(AT_FDCWD, Backing(from).c_str(), AT_FDCWD, Backing(to).c_str(), flags));
}

int Link(const char* from, const char* to) {
  Log("LINK", from, to);
  return Result(::link(Backing(from).c_str(), Backing(to).c_str()));
}

int Unlink(const char* path) {
  Log("UNLINK", path);
  return Result(::unlink(Backing(path).c_str()));
}

int MakeDirectory(const char* path, mode_t mode) { return Result(::mkdir(Backing(path).c_str(), mode)); }

int RemoveDirectory(const char* path) { return Result(::rmdir(Backing(path).c_str())); }

int SymbolicLink(const char* target, const char* path) { return Result(::symlink(target, Backing(path).c_str())); }

int ReadLink(const char* path, char* buffer, size_t size) {
  const ssize_t got = ::readlink(Backing(path).c_str(), buffer, size - 1);
  if (got < 0) return -errno;
  buffer[got] = '\0';
  return 0;
}

int Truncate(const char* path, off_t size, fuse_file_info* file) {
  return Result(file ? ::ftruncate(Fd(file), size) : ::truncate(Backing(path).c_str(), size));
}

int SetTimes(const char* path, const timespec times[2], fuse_file_info* file) {
  if (file) return Result(::futimens(Fd(file), times));
  return Result(::utimensat(AT_FDCWD, Backing(path).c_str(), times, AT_SYMLINK_NOFOLLOW));
}

int ChangeMode(const char* path, mode_t mode, fuse_file_info* file) {
  if (refusal != 0) return -refusal;
  return Result(file ? ::fchmod(Fd(file), mode) : ::chmod(Backing(path).c_str(), mode));
}

int ChangeOwner(const char* path, uid_t owner, gid_t group, fuse_file_info* file) {
  if (refusal != 0) return -refusal;
  return Result(file ? ::fchown(Fd(file), owner, group) : ::lchown(Backing(path).c_str(), owner, group));
}

int StatFs(const char* path, struct statvfs* info) { return Result(::statvfs(Backing(path).c_str(), info)); }

fuse_operations Operations() {
  fuse_operations operations{};
  operations.getattr = GetAttr;
  operations.readdir = ReadDirectory;
  operations.open = Open;
  operations.create = Create;
  operations.read = Read;
  operations.write = Write;
  operations.release = Release;
  operations.fsync = Sync;
  operations.fsyncdir = SyncDirectory;
  operations.rename = Rename;
  operations.link = Link;
  operations.unlink = Unlink;
  operations.mkdir = MakeDirectory;
  operations.rmdir = RemoveDirectory;
  operations.symlink = SymbolicLink;
  operations.readlink = ReadLink;
  operations.truncate = Truncate;
  operations.utimens = SetTimes;
  operations.chmod = ChangeMode;
  operations.chown = ChangeOwner;
  operations.statfs = StatFs;
  return operations;
}

bool ReadRefusal(const std::string& name) {
  const struct {
    const char* name;
    int number;
  } known[] = {{"ENOSYS", ENOSYS}, {"EPERM", EPERM}, {"EOPNOTSUPP", EOPNOTSUPP}};
  for (const auto& error : known) {
    if (name != error.name) continue;
    refusal = error.number;
    return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  bool usage = argc < 4;
  std::string fsname;  // The name the mount shows in the table of mounts.
  for (int option = 4; option < argc && !usage; ++option) {
    if (std::string(argv[option]) == "ROOT-OWNS-ALL") {
      rootOwnsAll = true;
    } else if (std::string(argv[option]) == "NO-EXCHANGE") {
      noExchange = true;
    } else if (std::string(argv[option]).compare(0, 7, "FSNAME=") == 0) {
      fsname = "fsname=" + std::string(argv[option] + 7);
    } else {
      usage = refusal != 0 || !ReadRefusal(argv[option]);
    }
  }
  if (usage) {
    std::fprintf(stderr, "usage: %s BACKING MOUNTPOINT LOG [ENOSYS|EPERM|EOPNOTSUPP] [ROOT-OWNS-ALL] [NO-EXCHANGE] [FSNAME=NAME]\n",
                 argv[0]);
    return 2;
  }
  backing = argv[1];
  logFile = std::fopen(argv[3], "w");
  if (logFile == nullptr) {
    std::perror(argv[3]);
    return 1;
  }
  // In the foreground and single-threaded, so that the log keeps the order
  // of the requests: the test ends it by unmounting.
  char foreground[] = "-f";
  char singleThreaded[] = "-s";
  char option[] = "-o";
  char allowOther[] = "allow_other";
  std::vector<char*> fuseArguments = {argv[0], foreground, singleThreaded, argv[2]};
  if (rootOwnsAll) fuseArguments.insert(fuseArguments.end(), {option, allowOther});
  if (!fsname.empty()) fuseArguments.insert(fuseArguments.end(), {option, fsname.data()});
  fuseArguments.push_back(nullptr);
  const fuse_operations operations = Operations();
  return fuse_main(static_cast<int>(fuseArguments.size()) - 1, fuseArguments.data(), &operations, nullptr);
}
