#include "system/posix/NameFolding.h"

#include <linux/fs.h>
#include <sys/ioctl.h>

#include "system/posix/MountRecord.h"

namespace {

// The flag of a folder whose names ext4 and F2FS compare without case.
constexpr long kCasefold = 0x40000000;

}  // namespace

bool FoldsNamesAt(int fd) {
  switch (FoldingOf(MountFactsOf(fd).record)) {
    case NameFolding::kNever:
      return false;
    case NameFolding::kPerFolder: {
      long flags = 0;
      return ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & kCasefold) != 0;
    }
    case NameFolding::kAlways:
    default:
      return true;
  }
}
