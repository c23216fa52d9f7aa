#include <windows.h>

#include <memory>
#include <string>
#include <utility>

#include "system/InputFile.h"
#include "system/windows/HandleFacts.h"
#include "system/windows/Names.h"
#include "system/windows/Reading.h"

namespace {

// The failure of `operation` on `name` with the error the system gave.
Result Failure(const char* operation, const std::string& name) {
  return Result::Failed(operation, name, static_cast<int>(::GetLastError()));
}

// An input opened for reading, by its handle.
class HandleInput : public InputFile {
 public:
  HandleInput(HANDLE file, std::string name, const FileFacts& facts)
      : file_(file), name_(std::move(name)), facts_(facts) {}
  ~HandleInput() override { ::CloseHandle(file_); }

  const FileFacts& Facts() const override { return facts_; }

  Result Read(char* to, size_t size, size_t& got) override {
    got = 0;
    // One call reads at most what a DWORD counts.
    const DWORD asked = size > (DWORD{1} << 30) ? (DWORD{1} << 30) : static_cast<DWORD>(size);
    DWORD read = 0;
    if (!::ReadFile(file_, to, asked, &read, nullptr)) return Failure("ReadFile", name_);
    got = read;
    return Result::Done();
  }

  Result Seek(uint64_t offset) override {
    LARGE_INTEGER position{};
    position.QuadPart = static_cast<LONGLONG>(offset);
    if (offset > static_cast<uint64_t>(INT64_MAX)) {
      return Result::Failed("SetFilePointerEx", name_, -1);  // Beyond any file: not asked.
    }
    if (!::SetFilePointerEx(file_, position, nullptr, FILE_BEGIN)) return Failure("SetFilePointerEx", name_);
    return Result::Done();
  }

  // Read as at the opening (LookThrough), so that the two compare.
  Result Look(FileState& now) override {
    Entry found;
    if (!LookThrough(file_, static_cast<uint32_t>(facts_.id.device), found)) {
      return Failure("GetFileInformationByHandleEx", name_);
    }
    now = found.state;
    return Result::Done();
  }

  // Every byte is read here, holes too.
  void FindData(uint64_t offset, uint64_t& dataStart, uint64_t& dataEnd) override {
    dataStart = offset;
    dataEnd = facts_.state.size;
  }

  // Opened for a sequential scan already.
  void WillReadThrough() override {}

 private:
  const HANDLE file_;
  const std::string name_;  // The name it was opened by, for causes.
  const FileFacts facts_;
};

}  // namespace

FileSystem::OpenedInput OpenInputFile(const Folder& folder, const std::string& name) {
  const std::string path = folder.PathOf(name);
  // A name that can reach no file by itself is not asked for: the file
  // system is not given it (no error number of the system's).
  if (!IsUsablePath(path)) return {nullptr, Result::Failed("CreateFileA", name, -1, Result::Why::kRefused)};
  // Shared for reading, writing and deleting, so that Korvane never keeps
  // another program from a file; a program that holds the file without
  // sharing it makes this open fail.
  const HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {nullptr, Failure("CreateFileA", name)};
  Entry opened;
  Result failed = Result::Done();
  if (::GetFileType(file) != FILE_TYPE_DISK) {
    failed = Result::Failed("GetFileType", name, -1, Result::Why::kNotAFile);
  } else if (!LookThrough(file, static_cast<uint32_t>(folder.device()), opened)) {
    failed = Failure("GetFileInformationByHandleEx", name);
  } else if (!opened.isFile) {
    failed = Result::Failed("GetFileInformationByHandleEx", name, -1, Result::Why::kNotAFile);
  }
  if (!failed.done()) {
    ::CloseHandle(file);
    return {nullptr, failed};
  }
  // Which file was read, and as what, so that in place it is replaced only
  // while it is still that (FileSystem::HoldInput).
  FileFacts facts;
  facts.identified = true;
  facts.id = opened.id;
  facts.state = opened.state;
  facts.storedMode = opened.mode;
  return {std::make_unique<HandleInput>(file, name, facts), Result::Done()};
}
