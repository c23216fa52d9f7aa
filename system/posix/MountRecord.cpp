#include "system/posix/MountRecord.h"

#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "system/posix/MountInfo.h"

namespace {

// File system numbers that older kernel headers lack.
constexpr unsigned long kXfs = 0x58465342;
constexpr unsigned long kExfat = 0x2011BAB0;
constexpr unsigned long kNtfs = 0x5346544E;  // ntfs and ntfs3 alike.
constexpr unsigned long kHfsPlus = 0x482B;
constexpr unsigned long kJfs = 0x3153464A;
constexpr unsigned long kCifs = 0xFF534D42;
constexpr unsigned long kSmb2 = 0xFE534D42;
constexpr unsigned long kFuse = 0x65735546;  // fuse and fuseblk alike.

// Who started the program of the FUSE mount of `device`, as every line of
// the table of mounts for that device tells it (user_id=), into `record`.
// Left untold where the table cannot be read, a line of that device cannot
// be read exactly, or two lines disagree.
void ReadMaker(uint64_t device, MountRecord& record) {
  std::ifstream table("/proc/self/mountinfo");
  if (!table) return;
  bool told = false;
  uint32_t maker = 0;
  for (std::string line; std::getline(table, line);) {
    MountLine mount;
    if (!ParseMountLine(line, mount)) {
      // A line not written as the kernel writes its lines may be any
      // device's: nothing in the table is believed then.
      return;
    }
    if (makedev(mount.major, mount.minor) != device) continue;
    std::string value;
    if (!OptionValue(mount.superOptions, "user_id", value) || value.empty() ||
        value.find_first_not_of("0123456789") != std::string::npos || value.size() > 10) {
      return;
    }
    const unsigned long long id = std::strtoull(value.c_str(), nullptr, 10);
    if (id > UINT32_MAX || (told && id != maker)) return;
    told = true;
    maker = static_cast<uint32_t>(id);
  }
  record.makerTold = told;
  record.maker = maker;
}

// What the kernel reports of the file system of the open `fd`; an unknown
// record where it does not answer.
MountRecord Learn(int fd, uint64_t device) {
  MountRecord record;
  struct statfs kind {};
  struct statvfs flags {};
  if (::fstatfs(fd, &kind) != 0 || ::fstatvfs(fd, &flags) != 0) return record;
  record.known = true;
  record.device = device;
  record.type = static_cast<unsigned long>(kind.f_type);
  record.noSetId = (flags.f_flag & ST_NOSUID) != 0;
  record.noDevices = (flags.f_flag & ST_NODEV) != 0;
  if (record.type == kFuse) ReadMaker(device, record);
  return record;
}

// The one record of a file system the kernel told nothing of. What is
// learned by use is never kept on it (MountFacts::record.known is false).
MountFacts& Unknown() {
  static MountFacts unknown{MountRecord()};
  return unknown;
}

}  // namespace

MountFacts& MountFactsOf(int fd, uint64_t device) {
  static std::mutex mutex;
  static std::unordered_map<uint64_t, std::unique_ptr<MountFacts>> known;
  {
    const std::lock_guard<std::mutex> lock(mutex);
    const auto found = known.find(device);
    if (found != known.end()) return *found->second;
  }
  // Learned outside the lock: the table of mounts of a busy system is long,
  // and a FUSE mount's statfs waits on its program. Two threads that meet a
  // device at once both learn it; the first record kept stays.
  const MountRecord record = Learn(fd, device);
  if (!record.known) return Unknown();
  const std::lock_guard<std::mutex> lock(mutex);
  auto& kept = known[device];
  if (!kept) kept = std::make_unique<MountFacts>(record);
  return *kept;
}

MountFacts& MountFactsOf(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return Unknown();
  return MountFactsOf(fd, static_cast<uint64_t>(info.st_dev));
}

bool AnyUserMayHaveMade(const MountRecord& record) {
  if (!record.known) return true;
  if (record.type == kFuse) return !record.makerTold || record.maker != 0;
  // A file system in memory holds only what processes of this system put
  // there, each file's owner given by the kernel, whoever mounted it (/tmp
  // and /run are such mounts, without set-user-ID programs or devices).
  if (record.type == TMPFS_MAGIC || record.type == RAMFS_MAGIC) return false;
  return record.noSetId || record.noDevices;
}

bool MayFollowLink(const MountRecord& record, uint32_t owner, uint32_t runner) {
  if (owner != runner && owner != 0) return false;
  if (!AnyUserMayHaveMade(record)) return true;
  // The runner's own FUSE mount shows what the runner's program says.
  return record.known && record.type == kFuse && record.makerTold && record.maker == runner;
}

bool SyncfsReachesFiles(const MountRecord& record) {
  if (!record.known) return false;
  switch (record.type) {
    case EXT4_SUPER_MAGIC:  // ext2, ext3 and ext4 alike.
    case kXfs:
    case BTRFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case RAMFS_MAGIC:
      return true;
    default:
      return false;
  }
}

NameFolding FoldingOf(const MountRecord& record) {
  if (!record.known) return NameFolding::kAlways;
  switch (record.type) {
    case MSDOS_SUPER_MAGIC:
    case kExfat:
    case kNtfs:
    case kHfsPlus:
    case kJfs:
    case kCifs:
    case kSmb2:
    case SMB_SUPER_MAGIC:
    case kFuse:
      return NameFolding::kAlways;
    case EXT4_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
      return NameFolding::kPerFolder;
    default:
      return NameFolding::kNever;
  }
}

MountFacts& MountFactsOf(const Folder& folder) {
  const int fd = static_cast<int>(folder.handle());
  return folder.device() != 0 ? MountFactsOf(fd, folder.device()) : MountFactsOf(fd);
}
