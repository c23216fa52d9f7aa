// A file system for the tests that keeps no Unix owners or permission bits,
// as FAT and exFAT sticks and SMB shares do: every file operation passes
// through to a backing directory, but changing a file's mode or owner is
// refused with one error number, the way such file systems answer.
//
// Usage: korvane_refusing_fs BACKING MOUNTPOINT ENOSYS|EPERM|EOPNOTSUPP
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
#include <cstring>
#include <string>

namespace {

std::string backing;
int refusal = ENOSYS;

std::string Backing(const char* path) { return backing + path; }

// The result of a system call as FUSE wants it: 0, or the negated errno.
int Result(int result) { return result < 0 ? -errno : 0; }

int GetAttr(const char* path, struct stat* info, fuse_file_info*) { return Result(::lstat(Backing(path).c_str(), info)); }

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
  const int fd = ::open(Backing(path).c_str(), file->flags, mode);
  if (fd < 0) return -errno;
  file->fh = static_cast<uint64_t>(fd);
  return 0;
}

int Read(const char*, char* buffer, size_t size, off_t offset, fuse_file_info* file) {
  const ssize_t got = ::pread(static_cast<int>(file->fh), buffer, size, offset);
  return got < 0 ? -errno : static_cast<int>(got);
}

int Write(const char*, const char* buffer, size_t size, off_t offset, fuse_file_info* file) {
  const ssize_t put = ::pwrite(static_cast<int>(file->fh), buffer, size, offset);
  return put < 0 ? -errno : static_cast<int>(put);
}

int Release(const char*, fuse_file_info* file) { return Result(::close(static_cast<int>(file->fh))); }

int Sync(const char*, int, fuse_file_info* file) { return Result(::fsync(static_cast<int>(file->fh))); }

int Rename(const char* from, const char* to, unsigned int flags) {
  if (flags != 0) return -EINVAL;
  return Result(::rename(Backing(from).c_str(), Backing(to).c_str()));
}

int Unlink(const char* path) { return Result(::unlink(Backing(path).c_str())); }

int Truncate(const char* path, off_t size, fuse_file_info*) { return Result(::truncate(Backing(path).c_str(), size)); }

int SetTimes(const char* path, const timespec times[2], fuse_file_info*) {
  return Result(::utimensat(AT_FDCWD, Backing(path).c_str(), times, AT_SYMLINK_NOFOLLOW));
}

int StatFs(const char* path, struct statvfs* info) { return Result(::statvfs(Backing(path).c_str(), info)); }

int ChangeMode(const char*, mode_t, fuse_file_info*) { return -refusal; }

int ChangeOwner(const char*, uid_t, gid_t, fuse_file_info*) { return -refusal; }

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
  operations.rename = Rename;
  operations.unlink = Unlink;
  operations.truncate = Truncate;
  operations.utimens = SetTimes;
  operations.statfs = StatFs;
  operations.chmod = ChangeMode;
  operations.chown = ChangeOwner;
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
  if (argc != 4 || !ReadRefusal(argv[3])) {
    std::fprintf(stderr, "usage: %s BACKING MOUNTPOINT ENOSYS|EPERM|EOPNOTSUPP\n", argv[0]);
    return 2;
  }
  backing = argv[1];
  // In the foreground and single-threaded: the test ends it by unmounting.
  char foreground[] = "-f";
  char singleThreaded[] = "-s";
  char* fuseArguments[] = {argv[0], foreground, singleThreaded, argv[2], nullptr};
  const fuse_operations operations = Operations();
  return fuse_main(4, fuseArguments, &operations, nullptr);
}
