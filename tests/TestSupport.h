#pragma once
// Temporary directories, whole-file helpers and running the built program.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "output/TemporaryName.h"

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
bool Exists(const std::string& path);
// The names in `directory`, sorted, without "." and "..".
std::vector<std::string> ListDirectory(const std::string& directory);
// Every file of `directory` by name, with its bytes.
std::map<std::string, std::string> DirectoryContents(const std::string& directory);
// IsTemporaryName tells the program's temporary output names,
// ".korvane-XXXXXX.tmp" (never a "*.pid" name), and IsRunFolderName the
// private folders a run keeps them in, ".korvane-XXXXXX.run".

// The paths of the temporary files in the run folders of `directory`.
std::vector<std::string> TemporaryFiles(const std::string& directory);

// Whether two byte strings are equal; on a difference it names the first
// differing offset instead of printing both, which may be megabytes long.
testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected);

struct RunResult {
  int exitStatus = -1;     // -1 when the program did not exit normally.
  std::string errorText;   // Everything written to standard error.
  std::string outputText;  // Everything written to standard output.
};

// Whether the program is started through a launcher, as the environment
// variable KORVANE_LAUNCHER asks (for instance "qemu-i386" for a 32-bit
// build): the process that runs is then the launcher's, with its own needs.
bool Launched();

// Runs the built korvane with `arguments` in the working directory `cwd`.
RunResult RunKorvane(const std::vector<std::string>& arguments, const std::string& cwd = ".");

// Runs `script` with /bin/sh, in which $KORVANE names `program`, by default
// the built program.
RunResult RunShell(const std::string& script, const std::string& program = "");

// The built program as user nobody (65534, group 65534) may start it: a copy
// of it (and of the launcher script, where KORVANE_LAUNCHER asks for one) in
// a fresh folder of the temporary directory that everybody may enter and
// read. The build folder itself may lie where no other user can reach it, as
// a clone does in root's home (mode 0700). Empty, with `why` set, when nobody
// cannot start even that copy (the temporary directory closed to other
// users, or mounted noexec); the caller then skips with `why`. Needs root.
std::string ProgramForNobody(std::string& why);

// Starts the built korvane with `arguments` and returns at once with its
// process id; its standard error goes to /dev/null. SIGINT, SIGTERM and
// SIGHUP have their default actions in it, whatever the test inherited.
int SpawnKorvane(const std::vector<std::string>& arguments);
// The same with standard error going to the file `errorPath`.
int SpawnKorvane(const std::vector<std::string>& arguments, const std::string& errorPath);

// Starts `command` (its first word a path to the program) and returns at once
// with its process id; it shares the test's standard streams.
int SpawnProgram(const std::vector<std::string>& command);

// Waits for process `pid` and returns its raw wait status.
int WaitForExit(int pid);

// Whether this build runs under AddressSanitizer, which needs far more
// address space than any small limit allows.
constexpr bool kAddressSanitizer =
#if defined(__SANITIZE_ADDRESS__)
    true;
#else
    false;
#endif
