/*
 * Writes an output file through a descriptor it owns. WriteZeros only moves the position, leaving
 * a hole whose length Finish sets with ftruncate. Owner, mode and extended attributes are changed
 * through the same descriptor. Close gives it up once, and the destructor closes it where no one
 * did. Link names the file by the descriptor itself, LinkThroughPath by its entry under /proc.
 * HeldDescriptor closes its descriptor when destroyed.
 */
#include "system/posix/DescriptorFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

#include "system/posix/FileAttributes.h"
#include "system/posix/StatState.h"
#include "system/posix/WriteAll.h"
#include "system/posix/Outcome.h"

DescriptorFile::~DescriptorFile() {
  if (fd_ >= 0) (void)Close();
}

Result DescriptorFile::Write(std::string_view bytes) {
  const int error = WriteAll(fd_, bytes.data(), bytes.size());
  return error == 0 ? Result::Done() : Result::Failed("write", name_, error);
}

// Zeros go past as a hole: the file position moves on, and the length is
// set when the file is finished.
Result DescriptorFile::WriteZeros(uint64_t count) {
  const off_t at = ::lseek(fd_, 0, SEEK_CUR);
  if (at < 0) return Result::Failed("lseek", name_, errno);
  // This keeps at + count within off_t: a count past the largest offset fails as EFBIG before the
  // position moves.
  if (count > static_cast<uint64_t>(std::numeric_limits<off_t>::max() - at)) {
    return Result::Failed("lseek", name_, EFBIG);
  }
  if (::lseek(fd_, at + static_cast<off_t>(count), SEEK_SET) < 0) return Result::Failed("lseek", name_, errno);
  sparse_ = true;
  return Result::Done();
}

void DescriptorFile::WriteOut(uint64_t from, uint64_t size) {
  ::sync_file_range(fd_, static_cast<off_t>(from), static_cast<off_t>(size), SYNC_FILE_RANGE_WRITE);
}

void DescriptorFile::DropCached(uint64_t from, uint64_t size) {
  ::posix_fadvise(fd_, static_cast<off_t>(from), static_cast<off_t>(size), POSIX_FADV_DONTNEED);
}

// A file that ends in a hole gets its length.
Result DescriptorFile::Finish(const OutputAttributes&) {
  // Without a hole every byte was written, so the length is already right. With one, the position
  // is the end: 10 bytes and then WriteZeros(100) leave it at 110, and ftruncate makes the file
  // 110 bytes long.
  if (!sparse_) return Result::Done();
  const off_t end = ::lseek(fd_, 0, SEEK_CUR);
  if (end < 0) return Result::Failed("lseek", name_, errno);
  if (::ftruncate(fd_, end) != 0) return Result::Failed("ftruncate", name_, errno);
  return Result::Done();
}

Result DescriptorFile::SetOwner(uint32_t owner, uint32_t group) {
  return AttributeOutcome(::fchown(fd_, owner, group), "fchown", "");
}

Result DescriptorFile::SetGroup(uint32_t group) {
  return AttributeOutcome(::fchown(fd_, static_cast<uid_t>(-1), group), "fchown", "");
}

Result DescriptorFile::SetMode(uint32_t mode) {
  return AttributeOutcome(::fchmod(fd_, static_cast<mode_t>(mode)), "fchmod", "");
}

Result DescriptorFile::SetExtended(const std::string& name, const std::string& value) {
  return AttributeOutcome(::fsetxattr(fd_, name.c_str(), value.data(), value.size(), 0), "fsetxattr", name);
}

Result DescriptorFile::RemoveExtended(const std::string& name) {
  const int removed = ::fremovexattr(fd_, name.c_str());
  // An attribute that is not there counts as removed: ENODATA becomes 0, so AttributeOutcome
  // reports Done.
  return AttributeOutcome(removed != 0 && errno == ENODATA ? 0 : removed, "fremovexattr", name);
}

Result DescriptorFile::Sync() {
  return ::fsync(fd_) == 0 ? Result::Done() : Result::Failed("fsync", name_, errno);
}

Result DescriptorFile::Close() {
  if (fd_ < 0) return Result::Done();
  const int closed = ::close(fd_);
  // errno is read first. fd_ becomes -1 even when close fails, so the destructor never closes the
  // descriptor a second time.
  const int error = errno;
  fd_ = -1;
  return closed == 0 ? Result::Done() : Result::Failed("close", name_, error);
}

bool DescriptorFile::LookAt(Entry& found) {
  struct stat info {};
  return fd_ >= 0 && ::fstat(fd_, &info) == 0 && FillEntry(info, found);
}

// Linking by the descriptor itself needs CAP_DAC_READ_SEARCH: without it
// the kernel says ENOENT.
Result DescriptorFile::Link(const Folder& at, const std::string& name) {
  if (::linkat(fd_, "", static_cast<int>(at.handle()), name.c_str(), AT_EMPTY_PATH) == 0) return Result::Done();
  const int error = errno;
  if (error == ENOENT) return Result::Failed("linkat", name, error, Result::Why::kRefused);
  // Outcome reads errno, so it is put back as linkat left it.
  errno = error;
  return Outcome(-1, "linkat", name);
}

Result DescriptorFile::LinkThroughPath(const Folder& at, const std::string& name) {
  // Following this /proc entry reaches the open file itself, so this linkat works without the
  // privilege that Link needs.
  const std::string entry = "/proc/self/fd/" + std::to_string(fd_);
  return Outcome(::linkat(AT_FDCWD, entry.c_str(), static_cast<int>(at.handle()), name.c_str(), AT_SYMLINK_FOLLOW),
                 "linkat", name);
}

HeldDescriptor::~HeldDescriptor() { ::close(fd_); }
