// The yardstick of the Windows benchmark (bench/windows.sh): the plainest
// safe rewriter of a folder of .pid files, with none of Korvane's work on
// the bytes. For each file, one after another: read it whole, write the
// bytes unchanged to NAME.new in the output folder, flush that file, and put
// it in place with one MoveFileExA(REPLACE_EXISTING | WRITE_THROUGH).
//
//   NaiveRewriter INDIR OUTDIR
//
// Exits with 1 and a message on standard error at the first failure.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

bool Fail(const char* what, const std::string& path) {
  std::fprintf(stderr, "NaiveRewriter: cannot %s %s (error %lu)\n", what, path.c_str(), ::GetLastError());
  return false;
}

bool ReadWhole(const std::string& path, std::vector<char>& bytes) {
  const HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Fail("open", path);
  bytes.clear();
  char buffer[1 << 16];
  DWORD got = 0;
  bool read = true;
  while ((read = ::ReadFile(file, buffer, sizeof buffer, &got, nullptr) != 0) && got > 0) {
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  ::CloseHandle(file);
  return read || Fail("read", path);
}

bool Rewrite(const std::string& input, const std::string& output, std::vector<char>& bytes) {
  if (!ReadWhole(input, bytes)) return false;
  const std::string temporary = output + ".new";
  const HANDLE file =
      ::CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Fail("create", temporary);
  DWORD written = 0;
  const bool ok = (bytes.empty() || (::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                                                 nullptr) &&
                                     written == bytes.size())) &&
                  ::FlushFileBuffers(file);
  ::CloseHandle(file);
  if (!ok) return Fail("write", temporary);
  if (!::MoveFileExA(temporary.c_str(), output.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return Fail("move into place", output);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: NaiveRewriter INDIR OUTDIR\n");
    return 2;
  }
  const std::string in = argv[1];
  const std::string out = argv[2];
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  const HANDLE search = ::FindFirstFileA((in + "\\*.pid").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return Fail("search", in) ? 0 : 1;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(found.cFileName);
  } while (::FindNextFileA(search, &found));
  ::FindClose(search);
  std::vector<char> bytes;
  for (const std::string& name : names) {
    if (!Rewrite(in + "\\" + name, out + "\\" + name, bytes)) return 1;
  }
  return 0;
}
