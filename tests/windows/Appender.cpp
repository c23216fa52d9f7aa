// Appends a line to every .pid file of a folder, pass after pass in name
// order, the way cmd's ">>" does, until told to stop; then tells what
// became of its edits. The in-place tests run it beside a run: each edit
// must be refused to it (the file is in use) or found in the file at the
// end, never lost.
//
//   Appender FOLDER STOPFILE
//
// Each edit opens the file for writing with the sharing cmd asks for
// (reading and writing), moves to its end, waits a moment, writes
// "editPASS=1" and a line break, and closes it. It writes "appending" on
// standard output once the first pass has begun, and stops at the end of a
// pass once STOPFILE exists (or after 10 minutes). Then it reads every file
// and writes one line: "files F passes P written W refused R lost L", and
// the name and line of each lost edit below it. Exits with 0 where none is
// lost, 1 where one is, 2 on wrong arguments.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::vector<std::string> PidFiles(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  const HANDLE search = ::FindFirstFileA((folder + "\\*.pid").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.emplace_back(found.cFileName);
  } while (::FindNextFileA(search, &found));
  ::FindClose(search);
  std::sort(names.begin(), names.end());
  return names;
}

std::string Read(const std::string& path) {
  std::string bytes;
  const HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return bytes;
  char block[65536];
  DWORD got = 0;
  while (::ReadFile(file, block, sizeof block, &got, nullptr) && got > 0) bytes.append(block, got);
  ::CloseHandle(file);
  return bytes;
}

bool Exists(const std::string& path) { return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: Appender FOLDER STOPFILE\n");
    return 2;
  }
  const std::string folder = argv[1];
  const std::vector<std::string> names = PidFiles(folder);
  // The lines written to each file.
  std::vector<std::vector<std::string>> written(names.size());
  unsigned long refused = 0;
  unsigned passes = 0;
  const ULONGLONG deadline = ::GetTickCount64() + 600000;
  std::printf("appending\n");
  std::fflush(stdout);
  for (bool stop = false; !stop && ::GetTickCount64() < deadline;) {
    stop = Exists(argv[2]);
    ++passes;
    for (size_t i = 0; i < names.size(); ++i) {
      const HANDLE file = ::CreateFileA((folder + "\\" + names[i]).c_str(), GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
      if (file == INVALID_HANDLE_VALUE) {
        ++refused;
        continue;
      }
      ::SetFilePointer(file, 0, nullptr, FILE_END);
      ::Sleep(1);
      const std::string line = "edit" + std::to_string(passes) + "=1";
      const std::string bytes = line + "\r\n";
      DWORD done = 0;
      if (::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr) && done == bytes.size()) {
        written[i].push_back(line);
      }
      ::CloseHandle(file);
    }
  }
  unsigned long total = 0;
  std::vector<std::string> lost;
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string content = Read(folder + "\\" + names[i]);
    for (const std::string& line : written[i]) {
      ++total;
      if (content.find(line + "\r\n") == std::string::npos) lost.push_back(names[i] + ": " + line);
    }
  }
  std::printf("files %zu passes %u written %lu refused %lu lost %zu\n", names.size(), passes, total, refused,
              lost.size());
  for (const std::string& edit : lost) std::printf("%s\n", edit.c_str());
  return lost.empty() ? 0 : 1;
}
