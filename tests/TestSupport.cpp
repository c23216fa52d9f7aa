/*
 * Helpers for the tests: a temporary directory removed with its contents, whole-file reads and
 * writes that throw on failure, sorted listings, a byte comparison that reports where two strings
 * part, and ways to start the built program or other commands as child processes. Start forks,
 * runs a prepare step in the child and then execs. Run, the spawn helpers and RunShell build on
 * Start, and WaitForExit reaps what they start. ProgramPath and ProgramForNobody work out their
 * paths once, on the first call, and keep them for the life of the process.
 */
#include "TestSupport.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

TempDir::TempDir() {
  // mkdtemp replaces the trailing X characters in place, so the pattern must be a writable string
  // passed through data().
  std::string pattern = (fs::temp_directory_path() / "korvane-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // Errors are ignored so that the destructor never throws; whatever cannot be removed stays
  // behind.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

void WriteFile(const std::string& path, const std::string& bytes) {
  // Any existing file is truncated, and binary mode keeps bytes such as CR LF exactly as given.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A stream that failed to open also fails here, so one check covers both opening and writing.
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened throws rather than reading as empty.
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool Exists(const std::string& path) {
  std::error_code ignored;
  // symlink_status does not follow links, so a dangling symbolic link counts as existing; an error
  // reads as absent.
  return fs::exists(fs::symlink_status(path, ignored));
}

std::vector<std::string> ListDirectory(const std::string& directory) {
  std::vector<std::string> names;
  // Unlike TemporaryFiles, a directory that cannot be read throws here; the names are sorted so
  // tests can compare them with a fixed list.
  for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> TemporaryFiles(const std::string& directory) {
  // A run may remove its folder meanwhile: what is gone is not listed.
  std::vector<std::string> paths;
  std::error_code error;
  for (fs::directory_iterator folder(directory, error), end; !error && folder != end; folder.increment(error)) {
    // Only run folders, one level down, are entered; files lying directly in directory are never
    // listed.
    if (!IsRunFolderName(folder->path().filename().string())) continue;
    std::error_code inner;
    // Each folder has its own error code, so a folder that vanishes skips only its own files.
    for (fs::directory_iterator file(folder->path(), inner); !inner && file != end; file.increment(inner)) {
      paths.push_back(file->path().string());
    }
  }
  return paths;
}

std::map<std::string, std::string> DirectoryContents(const std::string& directory) {
  std::map<std::string, std::string> contents;
  for (const std::string& name : ListDirectory(directory)) contents[name] = ReadFile(directory + "/" + name);
  return contents;
}

testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected) {
  if (actual == expected) return testing::AssertionSuccess();
  // The comparison covers only the shorter length, so "abc" against "abd" gives 2, and "ab"
  // against "abc" also gives 2.
  const size_t at = static_cast<size_t>(
      std::mismatch(actual.begin(), actual.begin() + static_cast<std::ptrdiff_t>(std::min(actual.size(), expected.size())),
                    expected.begin())
          .first -
      actual.begin());
  // Up to 40 bytes from the difference are shown for each side; at never exceeds either size, so
  // substr cannot throw.
  return testing::AssertionFailure() << "sizes " << actual.size() << " and " << expected.size()
                                     << ", first difference at byte " << at << ": "
                                     << testing::PrintToString(actual.substr(at, 40)) << " instead of "
                                     << testing::PrintToString(expected.substr(at, 40));
}

namespace {

// Starts `command` in a child process that first runs `prepare` (false ends
// it with status 126). SIGINT, SIGTERM and SIGHUP have their default actions
// in the child, whatever the test inherited.
template <typename Prepare>
pid_t Start(const std::vector<std::string>& command, Prepare prepare) {
  std::fflush(nullptr);  // Or the child would write out the parent's buffers too.
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    // Ignored signals stay ignored across exec, so this reset is what lets tests stop the program
    // with these signals.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) ::signal(signal, SIG_DFL);
    if (!prepare()) ::_exit(126);
    std::vector<char*> argv;
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    // argv[0] is the file that execv runs, with no PATH search; if execv returns, the child ends
    // with status 127.
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  // The parent must reap this pid, as WaitForExit does.
  return child;
}

// The program to start: the built one, or, where the environment variable
// KORVANE_LAUNCHER names a launcher (such as qemu-i386 for a 32-bit build),
// a script that starts the built one through it. The script execs, so the
// process it starts is the program's.
std::string ProgramPath() {
  static const std::string path = [] {
    const std::string binary = fs::absolute(KORVANE_BINARY).string();
    if (!Launched()) return binary;
    // The directory is static so the script outlives the lambda and is removed only at exit.
    static TempDir dir;
    const std::string script = dir / "korvane";
    // The binary's path is single-quoted and "$@" passes the arguments unchanged; the launcher
    // goes in unquoted.
    WriteFile(script, "#!/bin/sh\nexec " + std::string(std::getenv("KORVANE_LAUNCHER")) + " '" + binary + "' \"$@\"\n");
    // Tests that run the program as another user start it through this too.
    const fs::perms everyone = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec;
    fs::permissions(dir.path(), everyone);
    fs::permissions(script, everyone);
    return script;
  }();
  return path;
}

std::vector<std::string> KorvaneCommand(const std::vector<std::string>& arguments) {
  std::vector<std::string> command{ProgramPath()};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return command;
}

RunResult Run(const std::vector<std::string>& command, const std::string& cwd) {
  TempDir capture;
  const std::string errorPath = capture / "stderr";
  const std::string outputPath = capture / "stdout";
  // A failed redirect or chdir ends the child with 126 before the command runs.
  const pid_t child = Start(command, [&] {
    return freopen(errorPath.c_str(), "w", stderr) && freopen(outputPath.c_str(), "w", stdout) &&
           ::chdir(cwd.c_str()) == 0;
  });
  const int status = WaitForExit(child);
  RunResult result;
  // A child killed by a signal reports -1.
  result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // The files are read only after the child has exited, so they hold all of its output; capture is
  // removed on return.
  result.errorText = ReadFile(errorPath);
  result.outputText = ReadFile(outputPath);
  return result;
}

}  // namespace

bool Launched() {
  // An empty KORVANE_LAUNCHER counts as unset.
  const char* launcher = std::getenv("KORVANE_LAUNCHER");
  return launcher != nullptr && *launcher != '\0';
}

RunResult RunKorvane(const std::vector<std::string>& arguments, const std::string& cwd) {
  return Run(KorvaneCommand(arguments), cwd);
}

RunResult RunShell(const std::string& script, const std::string& program) {
  // The script sees KORVANE set to the program given, or to the built one when program is empty.
  const std::string withProgram = "KORVANE='" + (program.empty() ? ProgramPath() : program) + "'\n" + script;
  return Run({"/bin/sh", "-c", withProgram}, ".");
}

std::string ProgramForNobody(std::string& why) {
  static std::string path;
  static std::string refusal;
  // Only one attempt is ever made; later calls reuse its path or its refusal.
  static const bool made = [] {
    static TempDir dir;
    const fs::perms everyone = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec;
    fs::permissions(dir.path(), everyone);
    const std::string binary = dir / "korvane";
    // The copy lives in a directory open to others, with permissions readable and runnable by
    // everyone.
    fs::copy_file(fs::absolute(KORVANE_BINARY), binary);
    fs::permissions(binary, everyone);
    path = binary;
    if (Launched()) {
      path = dir / "korvane-launched";
      WriteFile(path, "#!/bin/sh\nexec " + std::string(std::getenv("KORVANE_LAUNCHER")) + " '" + binary + "' \"$@\"\n");
      fs::permissions(path, everyone);
    }
    // Asked for real: nobody starts the copy and tells its version. Through
    // a shell of nobody's: setpriv itself may still hold root's capabilities
    // when it starts a program, and so reach a path that nobody cannot.
    const RunResult answer = Run({"/bin/sh", "-c",
                                  "exec setpriv --reuid=65534 --regid=65534 --clear-groups /bin/sh -c "
                                  "'exec \"$0\" --version' '" +
                                      path + "'"},
                                 "/");
    // Only the exact name-and-version line counts as success.
    if (answer.outputText == std::string("korvane ") + KORVANE_VERSION + "\n") return true;
    // Only the first line of the error output is kept, or the exit status when nothing was
    // written.
    refusal = "user nobody cannot start a copy of the program in " + dir.path() +
              " (is the temporary directory, $TMPDIR or /tmp, closed to other users or mounted noexec?): " +
              (answer.errorText.empty() ? "exit status " + std::to_string(answer.exitStatus)
                                        : answer.errorText.substr(0, answer.errorText.find('\n')));
    return false;
  }();
  if (made) return path;
  // On failure, why gets the reason and the path comes back empty; on success why is left
  // untouched.
  why = refusal;
  return "";
}

int SpawnKorvane(const std::vector<std::string>& arguments) {
  return Start(KorvaneCommand(arguments), [] {
    const int null = ::open("/dev/null", O_WRONLY);
    // The child's stderr goes to /dev/null, while stdout stays the test's.
    return null >= 0 && ::dup2(null, STDERR_FILENO) >= 0;
  });
}

int SpawnKorvane(const std::vector<std::string>& arguments, const std::string& errorPath) {
  // Here stderr is created or truncated at errorPath instead.
  return Start(KorvaneCommand(arguments), [&] { return freopen(errorPath.c_str(), "w", stderr) != nullptr; });
}

int SpawnProgram(const std::vector<std::string>& command) {
  return Start(command, [] { return true; });
}

int WaitForExit(int pid) {
  int status = 0;
  // The wait is retried when a signal interrupts it; any other failure, such as a pid that is not
  // a child, throws.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("waitpid failed");
  }
  return status;
}
