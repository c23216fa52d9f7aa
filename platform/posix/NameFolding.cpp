#include "platform/posix/NameFolding.h"

#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/vfs.h>

namespace {

// File system numbers that older kernel headers lack.
constexpr unsigned long kExfat = 0x2011BAB0;
constexpr unsigned long kNtfs = 0x5346544E;  // ntfs and ntfs3 alike.
constexpr unsigned long kHfsPlus = 0x482B;
constexpr unsigned long kJfs = 0x3153464A;
constexpr unsigned long kCifs = 0xFF534D42;
constexpr unsigned long kSmb2 = 0xFE534D42;
constexpr unsigned long kFuse = 0x65735546;
// The flag of a folder whose names ext4 and F2FS compare without case.
constexpr long kCasefold = 0x40000000;

}  // namespace

bool FoldsNamesAt(int fd) {
  struct statfs info {};
  if (::fstatfs(fd, &info) != 0) return true;
  switch (static_cast<unsigned long>(info.f_type)) {
    case MSDOS_SUPER_MAGIC:
    case kExfat:
    case kNtfs:
    case kHfsPlus:
    case kJfs:
    case kCifs:
    case kSmb2:
    case SMB_SUPER_MAGIC:
    case kFuse:
      return true;
    case EXT4_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC: {
      long flags = 0;
      return ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & kCasefold) != 0;
    }
    default:
      return false;
  }
}
