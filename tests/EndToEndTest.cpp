// Runs the built program on temporary directories and compares whole files
// and the exact messages.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "TestSupport.h"
#include "app/CommandLine.h"

namespace {

const std::string kVersion11 = "Pid-Version: 1.1\nx=1";
const std::string kConverted11 = "Robot-Key: abc\r\nPid-Version: 1.1\r\nx=1\r\nChecksum: 458346";
const std::string kVersion10 = "x=1";
const std::string kConverted10 = "Robot-Key: abc\r\nPid-Version: 1.1\r\nx=1\r\n\r\nChecksum: 465108";

std::string Code(const TempDir& in, const TempDir& out) { return in.path() + "|" + out.path() + "|4721"; }

mode_t ModeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

TEST(EndToEndTest, RefusesBadCommandLinesWithOneMessage) {
  TempDir in;
  WriteFile(in / "abc.pid", kVersion11);
  const std::string dir = in.path();
  const struct {
    std::vector<std::string> arguments;
    const char* message;
  } cases[] = {
      {{}, "Korvane: command line expected!\n"},
      {{" \t "}, "Korvane: command line expected!\n"},
      {{"\""}, "Korvane: command line not correct\n"},
      {{dir + "|" + dir}, "Korvane: command line not correct\n"},
      {{dir + " " + dir + " 4721"}, "Korvane: command line not correct\n"},
      // A forgotten folder field would mean the root folder.
      {{dir + "||4721"}, "Korvane: command line not correct\n"},
      {{" \t|" + dir + "|4721"}, "Korvane: command line not correct\n"},
      {{"\"" + dir + "| |4721\""}, "Korvane: command line not correct\n"},
      {{dir + "|" + dir + "|4722"}, "Korvane: Sorry, you are not authorized for using!\n"},
      {{dir + "|" + dir + "|-4721"}, "Korvane: Sorry, you are not authorized for using!\n"},
      {{dir + "|" + dir + "|47 21"}, "Korvane: Sorry, you are not authorized for using!\n"},
      {{dir + "|" + dir + "|"}, "Korvane: Sorry, you are not authorized for using!\n"},
      {{dir + "|" + dir + "|4294971417"}, "Korvane: Sorry, you are not authorized for using!\n"},
  };
  for (const auto& c : cases) {
    const RunResult result = RunKorvane(c.arguments);
    EXPECT_EQ(result.errorText, c.message) << testing::PrintToString(c.arguments);
    EXPECT_EQ(result.outputText, "");
    EXPECT_EQ(result.exitStatus, 0);
  }
  EXPECT_EQ(ReadFile(in / "abc.pid"), kVersion11) << "a refused command line touched a file";
}

// Only a command line that is exactly one of the words asks for the usage or
// the version; a near miss is read as a conversion's command line, as ever.
TEST(EndToEndTest, AnswersHelpAndVersionOnlyForTheExactWords) {
  const std::string usageStart = "Usage: korvane \"INDIR|OUTDIR|CODE\"\n";
  const std::string version = std::string("korvane ") + KORVANE_VERSION + "\n";
  const std::string notCorrect = "Korvane: command line not correct\n";
  const struct {
    std::vector<std::string> arguments;
    std::string output;  // Standard output, or its first line for the usage.
    std::string error;
  } cases[] = {
      {{"--help"}, usageStart, ""},
      {{"-h"}, usageStart, ""},
      {{" \t--help"}, usageStart, ""},  // White space around the word never counts.
      {{"--help "}, usageStart, ""},
      {{"/?"}, usageStart, ""},
      {{"--version"}, version, ""},
      {{"--version", ""}, version, ""},
      {{"--HELP"}, "", notCorrect},
      {{"-help"}, "", notCorrect},
      {{"--version", "--help"}, "", notCorrect},
      {{"\"--version\""}, "", notCorrect},
      {{"--help|x"}, "", notCorrect},
      {{"--help|--help|4722"}, "", "Korvane: Sorry, you are not authorized for using!\n"},
  };
  for (const auto& c : cases) {
    const RunResult result = RunKorvane(c.arguments);
    const std::string& shown = c.output == usageStart ? result.outputText.substr(0, usageStart.size()) : result.outputText;
    EXPECT_EQ(shown, c.output) << testing::PrintToString(c.arguments);
    EXPECT_EQ(result.errorText, c.error) << testing::PrintToString(c.arguments);
    EXPECT_EQ(result.exitStatus, 0);
  }
}

TEST(EndToEndTest, TheUsageNamesTheFormsAndTheManual) {
  const RunResult result = RunKorvane({"--help"});
  EXPECT_EQ(result.outputText, RunKorvane({"-h"}).outputText);
  EXPECT_EQ(result.outputText, RunKorvane({"/?"}).outputText);
  EXPECT_NE(result.outputText.find("korvane --help | -h | /? | --version\n"), std::string::npos) << result.outputText;
  // The whole text, with one line feed after it.
  EXPECT_EQ(result.outputText, UsageText() + "\n");
  const std::string end = std::string("The manual tells the rest: man korvane\n(before installing, from the source "
                                      "folder: man -l ") +
                          KORVANE_MANUAL_PAGE + ")\n";
  EXPECT_EQ(result.outputText.substr(result.outputText.size() - std::min(end.size(), result.outputText.size())), end);
}

TEST(EndToEndTest, ReportsAnAnswerThatCannotBeWritten) {
  for (const char* word : {"--help", "--version"}) {
    const RunResult result = RunShell(std::string("exec \"$KORVANE\" ") + word + " >/dev/full");
    EXPECT_EQ(result.errorText, "Korvane: error while writing standard output\n") << word;
    EXPECT_EQ(result.exitStatus, 0);
  }
}

// A message that cannot be written (a full disk under the log) must not end
// the run as if all went well: the exit status is 1. A run with nothing to
// say ends with 0 wherever standard error leads.
TEST(EndToEndTest, AMessageThatCannotBeWrittenEndsTheRunWithOne) {
  TempDir in;
  WriteFile(in / "good.pid", kVersion11);
  const struct {
    const char* what;
    const char* code;
    int status;
  } cases[] = {
      {"a wrong code", "1234", 1},
      {"nothing to say", "4721", 0},
  };
  for (const auto& c : cases) {
    const RunResult result = RunShell(std::string("exec \"$KORVANE\" '") + in.path() + "|" + in.path() + "|" +
                                      c.code + "' 2>/dev/full");
    EXPECT_EQ(result.exitStatus, c.status) << c.what;
  }
  // A folder named like an input gets the opening message.
  ASSERT_EQ(::mkdir((in / "folder.pid").c_str(), 0755), 0);
  const RunResult result = RunShell(std::string("exec \"$KORVANE\" '") + in.path() + "|" + in.path() +
                                    "|4721' 2>/dev/full");
  EXPECT_EQ(result.exitStatus, 1) << "a file's message lost";
}

TEST(EndToEndTest, AcceptsTheArgumentInAnyOfItsForms) {
  TempDir in;
  WriteFile(in / "abc.pid", kVersion11);
  const std::vector<std::vector<std::string>> forms = {
      {"\"" + in.path() + "|" + in.path() + "|4721\""},
      {in.path(), "|", in.path(), "|", "+0004721x"},
      {" " + in.path() + "\t|\t" + in.path() + " |  4721|"},
  };
  for (const auto& arguments : forms) {
    const RunResult result = RunKorvane(arguments);
    EXPECT_EQ(result.errorText, "") << testing::PrintToString(arguments);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(ReadFile(in / "abc.pid"), "Robot-Key: abc\r\nPid-Version: 1.1\r\nx=1\r\nChecksum: 458346");
  }
}

TEST(EndToEndTest, ConvertsEveryMatchingNameInByteOrder) {
  TempDir in, out;
  for (const char* name : {"c.Pid", "abc.pid", "B.PID", ".pid", "notes.txt", "x.pidx"}) WriteFile(in / name, kVersion11);
  ASSERT_EQ(::mkdir((in / "d.pid").c_str(), 0755), 0);
  ASSERT_EQ(::mkfifo((in / "e.pid").c_str(), 0644), 0);
  const RunResult result = RunKorvane({Code(in, out)});
  EXPECT_EQ(result.errorText, "Korvanex: error while opening input-file: " + (in / "d.pid") +
                                  "\nKorvanex: error while opening input-file: " + (in / "e.pid") + "\n");
  EXPECT_EQ(result.outputText, "");
  EXPECT_EQ(ListDirectory(out.path()), (std::vector<std::string>{".pid", "B.PID", "abc.pid", "c.Pid"}));
  EXPECT_EQ(ReadFile(out / "abc.pid"), kConverted11);
  EXPECT_EQ(ReadFile(out / "B.PID"), "Robot-Key: B\r\nPid-Version: 1.1\r\nx=1\r\nChecksum: 102894");
  EXPECT_EQ(ReadFile(out / ".pid"), "Robot-Key: \r\nPid-Version: 1.1\r\nx=1\r\nChecksum: 0");
}

TEST(EndToEndTest, ConvertsInPlaceWithoutLeavingAnythingBehind) {
  TempDir dir;
  WriteFile(dir / "abc.pid", kVersion10);
  WriteFile(dir / "R2.pid", "Pid-Version: 1.1\r\nRobot-Key: R2\r\nx=1\r\nChecksum: 17\r\n");
  WriteFile(dir / "bad.pid", "keep\nPid-Version: 2.0\nx=1");
  ASSERT_EQ(::chmod((dir / "abc.pid").c_str(), 0640), 0);
  const RunResult result = RunKorvane({dir.path() + "|" + dir.path() + "|4721"});
  EXPECT_EQ(result.errorText, "Korvane: don't know how to convert " + (dir / "bad.pid") + "\n");
  EXPECT_EQ(ListDirectory(dir.path()), (std::vector<std::string>{"R2.pid", "abc.pid", "bad.pid"}));
  EXPECT_EQ(ReadFile(dir / "abc.pid"), kConverted10);
  EXPECT_EQ(ReadFile(dir / "R2.pid"), "Robot-Key: R2\r\nPid-Version: 1.1\r\nx=1\r\nChecksum: 205788\r\n");
  EXPECT_EQ(ReadFile(dir / "bad.pid"), "keep\nPid-Version: 2.0\nx=1") << "a refused file lost its input";
  EXPECT_EQ(ModeOf(dir / "abc.pid"), 0640u);
  // A second run over the converted files changes no byte.
  EXPECT_EQ(RunKorvane({dir.path() + "|" + dir.path() + "|4721"}).errorText, result.errorText);
  EXPECT_EQ(ReadFile(dir / "abc.pid"), kConverted10);
}

// An output folder that is missing, or is a file, is said once, before any
// input is read (a refused input would have its own message).
TEST(EndToEndTest, ReportsAMissingOutputDirectoryOnce) {
  TempDir in;
  WriteFile(in / "a.pid", kVersion11);
  WriteFile(in / "b.pid", "Pid-Version:\n");
  WriteFile(in / "c.pid", kVersion10);
  for (const std::string& out : {in / "missing", in / "a.pid"}) {
    const RunResult result = RunKorvane({in.path() + "|" + out + "|4721"});
    EXPECT_EQ(result.errorText, "Korvanex: error while opening output-directory: " + out + "\n");
  }
  EXPECT_FALSE(Exists(in / "missing"));
  EXPECT_EQ(ReadFile(in / "a.pid"), kVersion11);
}

TEST(EndToEndTest, ARefusedDocumentLeavesTheOldOutputAlone) {
  TempDir in, out;
  WriteFile(in / "abc.pid", "l1\nl2\nPid-Version: 1.10\nx=1");
  WriteFile(out / "abc.pid", "earlier output");
  const RunResult result = RunKorvane({Code(in, out)});
  EXPECT_EQ(result.errorText, "Korvane: don't know how to convert " + (in / "abc.pid") + "\n");
  EXPECT_EQ(ListDirectory(out.path()), std::vector<std::string>{"abc.pid"});
  EXPECT_EQ(ReadFile(out / "abc.pid"), "earlier output");
}

TEST(EndToEndTest, NeverTouchesAFixedTemporaryPath) {
  TempDir in, out, cwd;
  WriteFile(in / "abc.pid", kVersion10);
  const bool hadTmpPid = Exists("/tmp/tmp.pid");
  const RunResult result = RunKorvane({Code(in, out)}, cwd.path());
  EXPECT_EQ(result.errorText, "");
  EXPECT_EQ(ReadFile(out / "abc.pid"), kConverted10);
  EXPECT_EQ(ListDirectory(cwd.path()), std::vector<std::string>{}) << "a file appeared in the working directory";
  EXPECT_EQ(Exists("/tmp/tmp.pid"), hadTmpPid);
}

TEST(EndToEndTest, ReplacesASymbolicLinkInsteadOfWritingItsTarget) {
  TempDir in, out;
  WriteFile(in / "abc.pid", kVersion11);
  WriteFile(out / "target", "target stays");
  ASSERT_EQ(::symlink((out / "target").c_str(), (out / "abc.pid").c_str()), 0);
  ASSERT_EQ(::symlink((in / "abc.pid").c_str(), (in / "link.pid").c_str()), 0);
  ASSERT_EQ(::symlink((in / "nowhere").c_str(), (in / "dangling.pid").c_str()), 0);
  const RunResult result = RunKorvane({Code(in, out)});
  EXPECT_EQ(result.errorText, "Korvanex: error while opening input-file: " + (in / "dangling.pid") + "\n");
  EXPECT_EQ(ReadFile(out / "target"), "target stays");
  EXPECT_EQ(ReadFile(out / "abc.pid"), kConverted11);
  EXPECT_EQ(ReadFile(out / "link.pid"), "Robot-Key: link\r\nPid-Version: 1.1\r\nx=1\r\nChecksum: 670370");
}

TEST(EndToEndTest, GivesANewFileThePlainPermissionBits) {
  TempDir in, out;
  WriteFile(in / "abc.pid", kVersion11);
  const RunResult result = RunShell("umask 027; exec \"$KORVANE\" '" + Code(in, out) + "'");
  EXPECT_EQ(result.errorText, "");
  EXPECT_EQ(ModeOf(out / "abc.pid"), 0640u);
}

TEST(EndToEndTest, ReportsAWriteErrorAndKeepsTheOldOutput) {
  TempDir in, out;
  WriteFile(in / "big.pid", "Pid-Version: 1.1\n" + std::string(8000, 'x'));
  WriteFile(in / "small.pid", kVersion11);
  WriteFile(out / "big.pid", "earlier output");
  // A file size limit of 1024 bytes makes the larger write fail like a full
  // disk; SIGXFSZ is ignored so that write() reports the error.
  const RunResult result =
      RunShell("trap '' XFSZ; ulimit -f 2; exec \"$KORVANE\" '" + in.path() + "|" + out.path() + "|4721'");
  EXPECT_EQ(result.errorText, "Korvanex: error while writing output-file: " + (out / "big.pid") + "\n");
  EXPECT_EQ(ListDirectory(out.path()), (std::vector<std::string>{"big.pid", "small.pid"}));
  EXPECT_EQ(ReadFile(out / "big.pid"), "earlier output");
  EXPECT_EQ(ReadFile(out / "small.pid"), "Robot-Key: small\r\nPid-Version: 1.1\r\nx=1\r\nChecksum: " +
                                             std::to_string(1559 * (115 + 109 + 97 + 108 + 108)));
}

TEST(EndToEndTest, ReportsAReadErrorAndWritesNothingForIt) {
  TempDir in, out;
  // A regular file whose first read fails: the reading process's own memory
  // at address 0, which is never mapped.
  ASSERT_EQ(::symlink("/proc/self/mem", (in / "mem.pid").c_str()), 0);
  WriteFile(in / "ok.pid", kVersion11);
  const RunResult result = RunKorvane({Code(in, out)});
  EXPECT_EQ(result.errorText, "Korvanex: error while reading input-file: " + (in / "mem.pid") + "\n");
  EXPECT_EQ(ListDirectory(out.path()), std::vector<std::string>{"ok.pid"});
}

TEST(EndToEndTest, ConvertsFilesOfAMillionLinesByteForByte) {
  // Large enough for many reads and writes of the file buffers; lines of
  // every length up to 40 and bytes on both sides of 127. The checksum is
  // summed here byte by byte, apart from the program's own code.
  std::string lines;
  std::string written;
  uint32_t sum = 0;
  const int count = 1000000;
  for (int i = 0; i < count; ++i) {
    std::string line(static_cast<size_t>(i % 41), static_cast<char>('a' + i % 26));
    if (i % 7 == 0 && !line.empty()) line[0] = '\xE9';
    for (const char c : line) sum += static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
    lines += line + (i + 1 < count ? "\n" : "");
    written += line + "\r\n";
  }
  const uint32_t keySum = 'R' + '7';
  const auto checksum = [&](uint32_t bodyLines) {
    return std::to_string(static_cast<int32_t>((1306u + sum + 23u * bodyLines) * keySum) % 13131313);
  };
  TempDir in, out;
  WriteFile(in / "R7.pid", "Pid-Version: 1.1\n" + lines);
  WriteFile(in / "R7.PID", lines);  // Version 1.0: one empty body line more.
  const RunResult result = RunKorvane({Code(in, out)});
  EXPECT_EQ(result.errorText, "");
  const std::string header = "Robot-Key: R7\r\nPid-Version: 1.1\r\n";
  EXPECT_TRUE(ReadFile(out / "R7.pid") == header + written + "Checksum: " + checksum(count)) << "version 1.1";
  EXPECT_TRUE(ReadFile(out / "R7.PID") == header + written + "\r\nChecksum: " + checksum(count + 1)) << "version 1.0";
}

TEST(EndToEndTest, SaysNothingForADirectoryWithoutPidFiles) {
  TempDir in, out;
  WriteFile(in / "readme.txt", "x");
  EXPECT_EQ(RunKorvane({Code(in, out)}).errorText, "");
  EXPECT_EQ(ListDirectory(out.path()), std::vector<std::string>{});
}

// An input directory that cannot be searched gets one message naming it as
// the command line gave it, trimmed; nothing is written anywhere.
TEST(EndToEndTest, ReportsAnInputDirectoryThatCannotBeSearched) {
  TempDir parent, out;
  ASSERT_EQ(::chmod(parent.path().c_str(), 0755), 0);  // Open to nobody: each case fails for its own reason.
  WriteFile(parent / "file.pid", kVersion11);
  ASSERT_EQ(::mkdir((parent / "locked").c_str(), 0), 0);
  const std::string message = "Korvanex: error while opening input-directory: ";
  const struct {
    std::string inputText;
    std::string shown;
  } cases[] = {
      {parent / "missing", parent / "missing"},
      {"  " + (parent / "missing") + "\t", parent / "missing"},
      {parent / "file.pid", parent / "file.pid"},
      {(parent / "file.pid") + "/sub", (parent / "file.pid") + "/sub"},
      {parent / "new\nline", (parent / "new") + "\\nline"},
      {parent / "locked", parent / "locked"},
  };
  // Run as nobody when this is root, whom no permission bits stop.
  const bool root = ::geteuid() == 0;
  std::string why;
  const std::string program = root ? ProgramForNobody(why) : "";
  if (root && program.empty()) GTEST_SKIP() << why;
  const std::string asNobody = root ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  for (const auto& c : cases) {
    const RunResult result =
        RunShell("exec " + asNobody + "\"$KORVANE\" '" + c.inputText + "|" + out.path() + "|4721'", program);
    EXPECT_EQ(result.errorText, message + c.shown + "\n") << c.inputText;
    EXPECT_EQ(result.outputText, "");
    EXPECT_EQ(result.exitStatus, 0);
  }
  EXPECT_EQ(ListDirectory(out.path()), std::vector<std::string>{});
  EXPECT_EQ(ReadFile(parent / "file.pid"), kVersion11);
}

// An output directory its user may write into but not list: the outputs are
// synced all the same (by other means) and converted.
TEST(EndToEndTest, ConvertsIntoADirectoryItsUserMayWriteButNotRead) {
  TempDir dir;
  const std::string in = dir / "in";
  const std::string out = dir / "out";
  ASSERT_EQ(::mkdir(in.c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(out.c_str(), 0733), 0);
  WriteFile(in + "/abc.pid", kVersion11);
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);  // So that nobody may pass.
  const bool root = ::geteuid() == 0;
  std::string why;
  const std::string program = root ? ProgramForNobody(why) : "";
  if (root && program.empty()) GTEST_SKIP() << why;
  if (root) {
    ASSERT_EQ(::chown(out.c_str(), 65534, 65534), 0);
  }
  ASSERT_EQ(::chmod(out.c_str(), 0300), 0);
  const std::string asNobody = root ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  const RunResult result = RunShell("exec " + asNobody + "\"$KORVANE\" '" + in + "|" + out + "|4721'", program);
  ASSERT_EQ(::chmod(out.c_str(), 0755), 0);
  EXPECT_EQ(result.errorText, "");
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(ReadFile(out + "/abc.pid"), kConverted11);
  EXPECT_EQ(ListDirectory(out), std::vector<std::string>{"abc.pid"});
}

}  // namespace
