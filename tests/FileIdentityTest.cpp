// An in-place run never makes one file's output out of another file that
// somebody still reaches: whoever holds a replaced file without a name or an
// open descriptor (a file handle, as the kernel NFS server holds every file
// it exports; an O_PATH descriptor; a pipe filled from it) reaches its
// original bytes afterwards, or nothing, never another file's text.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "StandInFileSystem.h"
#include "TestSupport.h"

namespace {

// Everything `fd` reads until its end, closing it; "(error)" on a failure.
std::string ReadAll(int fd) {
  std::string bytes;
  char buffer[4096];
  ssize_t got = 0;
  while ((got = ::read(fd, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<size_t>(got));
  ::close(fd);
  return got < 0 ? "(error: " + std::string(std::strerror(errno)) + ")" : bytes;
}

// The ways a replaced file is held through the run, each without an open
// descriptor for reading or writing it.
struct Holders {
  std::unique_ptr<file_handle, decltype(&std::free)> handle{nullptr, &std::free};
  int pathDescriptor = -1;  // O_PATH, or -1.
  int pipeEnd = -1;         // The reading end of a pipe filled from the file, or -1.
};

// Enough files and small enough batches that later batches write over the
// files replaced by earlier ones, were they ever written over; each file's
// text is its own. Every file is held by a file handle, every fifth by an
// O_PATH descriptor, every seventh by a pipe filled with splice.
TEST(FileIdentityTest, HoldersOfReplacedFilesReachOnlyTheirOriginalBytes) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to open files by handle";
  constexpr int kFiles = 120;
  TempDir dir;
  std::vector<std::string> names, original;
  for (int i = 0; i < kFiles; ++i) {
    names.push_back(dir / ("R" + std::to_string(1000 + i) + ".pid"));
    std::string text;
    for (int line = 0; line <= i % 9; ++line) text += "R" + std::to_string(1000 + i) + ".p" + std::to_string(line) + "=1\n";
    original.push_back(text);
    WriteFile(names.back(), text);
  }

  std::vector<Holders> holders(kFiles);
  for (int i = 0; i < kFiles; ++i) {
    Holders& held = holders[static_cast<size_t>(i)];
    const char* path = names[static_cast<size_t>(i)].c_str();
    held.handle.reset(static_cast<file_handle*>(std::malloc(sizeof(file_handle) + MAX_HANDLE_SZ)));
    held.handle->handle_bytes = MAX_HANDLE_SZ;
    int mountId = 0;
    if (::name_to_handle_at(AT_FDCWD, path, held.handle.get(), &mountId, 0) != 0) {
      GTEST_SKIP() << "this file system gives no file handles: " << std::strerror(errno);
    }
    if (i % 5 == 0) {
      ASSERT_GE(held.pathDescriptor = ::open(path, O_PATH | O_CLOEXEC), 0);
    }
    if (i % 7 == 0) {
      int ends[2];
      ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
      const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
      ASSERT_GE(fd, 0);
      for (ssize_t moved = 1; moved > 0;) ASSERT_GE(moved = ::splice(fd, nullptr, ends[1], nullptr, 1 << 16, 0), 0);
      ::close(fd);
      ::close(ends[1]);
      held.pipeEnd = ends[0];
    }
  }

  const std::vector<std::string> messages =
      ConvertInProcess(dir.path(), dir.path(), SystemFileSystem(), BatchLimits{8, 1 << 20});
  EXPECT_EQ(messages, std::vector<std::string>{});

  const int mount = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(mount, 0);
  for (int i = 0; i < kFiles; ++i) {
    Holders& held = holders[static_cast<size_t>(i)];
    const std::string& bytes = original[static_cast<size_t>(i)];
    SCOPED_TRACE(names[static_cast<size_t>(i)]);
    EXPECT_NE(ReadFile(names[static_cast<size_t>(i)]), bytes) << "not replaced";
    const int byHandle = ::open_by_handle_at(mount, held.handle.get(), O_RDONLY | O_CLOEXEC);
    if (byHandle >= 0) {
      EXPECT_EQ(ReadAll(byHandle), bytes) << "through its file handle";
    } else {
      EXPECT_EQ(errno, ESTALE) << "through its file handle: " << std::strerror(errno);
    }
    if (held.pathDescriptor >= 0) {
      const std::string entry = "/proc/self/fd/" + std::to_string(held.pathDescriptor);
      const int reopened = ::open(entry.c_str(), O_RDONLY | O_CLOEXEC);
      EXPECT_GE(reopened, 0) << "reopening its O_PATH descriptor: " << std::strerror(errno);
      if (reopened >= 0) {
        EXPECT_EQ(ReadAll(reopened), bytes) << "through its O_PATH descriptor";
      }
      ::close(held.pathDescriptor);
    }
    if (held.pipeEnd >= 0) {
      EXPECT_EQ(ReadAll(held.pipeEnd), bytes) << "from the pipe filled before the run";
    }
  }
  ::close(mount);
}

}  // namespace
