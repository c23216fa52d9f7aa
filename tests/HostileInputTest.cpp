// Bad and unusual input, end to end: each file is converted or gets exactly
// one clear message, and nothing else happens.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <random>

#include "ExpectedOutput.h"
#include "TestSupport.h"

namespace {

std::string Garbage(size_t size) {
  std::mt19937 random(7);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random() & 0xFF);
  return bytes;
}

struct Case {
  std::string name;
  std::string content;
  std::string output;   // Expected output file; empty when a message is due.
  std::string message;  // Expected message, with IN for the input directory.
};

std::vector<Case> Cases() {
  const std::string zeroInVersion("Pid-Version: 1.1\0junk\nx=1", 25);
  const std::string zeroInMarkers("a\nRobot\0-Key: R9\nChe\0cksum: 1\nb", 31);
  const std::string garbage = Garbage(1 << 16);
  const std::string lineFeeds(1000, '\n');
  const std::string returns(1000, '\r');
  const std::string longLine(50u << 20, 'p');
  const std::string emptyLines(1000000, '\n');
  return {
      {"garbage.pid", garbage, ExpectedOutputOfPlainText("garbage", garbage), ""},
      {"feeds.pid", lineFeeds, ExpectedOutputOfPlainText("feeds", lineFeeds), ""},
      {"returns.pid", returns, ExpectedOutputOfPlainText("returns", returns), ""},
      {"long.pid", longLine, ExpectedOutputOfPlainText("long", longLine), ""},
      {"million.pid", emptyLines, ExpectedOutputOfPlainText("million", emptyLines), ""},
      {"zero-version.pid", zeroInVersion, "", "Korvane: don't know how to convert IN/zero-version.pid"},
      {"zero-markers.pid", zeroInMarkers,
       ExpectedOutput("zero-markers", {}, {"a", std::string("Robot\0-Key: R9", 14), std::string("Che\0cksum: 1", 12), "b", ""}),
       ""},
      {"all-markers.pid", "Robot-Key: Pid-Version: Checksum: 1\nx=1",
       ExpectedOutput("all-markers", {}, {"x=1", ""}), ""},
      {"long-version.pid", "Pid-Version: " + std::string(10000, '1') + "\nx=1", "",
       "Korvane: don't know how to convert IN/long-version.pid"},
      {"latin1.pid", "Pid-Version: 1.1\n\xff\xfe\x80=\xc3\x28", ExpectedOutput("latin1", {}, {"\xff\xfe\x80=\xc3\x28"}), ""},
      {"\xE9t\xE9.pid", "x=1", ExpectedOutput("\xE9t\xE9", {}, {"x=1", ""}), ""},
      {"R 1.pid", "x=1", ExpectedOutput("R 1", {}, {"x=1", ""}), ""},
      {"R\n1.pid", "x=1", "", "Korvane: line break in file name IN/R\\n1.pid"},
      {"R\r2.pid", "x=1", "", "Korvane: line break in file name IN/R\\r2.pid"},
      // No control character of a name reaches the terminal as it is.
      {"esc\x1b]0;PWNED\x07\x1b[2J\t\x7f.pid", "Pid-Version: 2.0",
       "", "Korvane: don't know how to convert IN/esc\\x1b]0;PWNED\\x07\\x1b[2J\\t\\x7f.pid"},
  };
}

TEST(HostileInputTest, EachFileConvertsOrGetsOneClearMessage) {
  TempDir in, out;
  std::vector<Case> cases = Cases();
  for (const Case& c : cases) WriteFile(in / c.name, c.content);
  // Entries that are not regular files, and links.
  ASSERT_EQ(::mkfifo((in / "fifo.pid").c_str(), 0644), 0);
  ASSERT_EQ(::mkdir((in / "dir.pid").c_str(), 0755), 0);
  ASSERT_EQ(::symlink((in / "R 1.pid").c_str(), (in / "link.pid").c_str()), 0);
  ASSERT_EQ(::symlink((in / "nowhere").c_str(), (in / "dangling.pid").c_str()), 0);
  cases.push_back({"fifo.pid", "", "", "Korvanex: error while opening input-file: IN/fifo.pid"});
  cases.push_back({"dir.pid", "", "", "Korvanex: error while opening input-file: IN/dir.pid"});
  cases.push_back({"link.pid", "", ExpectedOutput("link", {}, {"x=1", ""}), ""});
  cases.push_back({"dangling.pid", "", "", "Korvanex: error while opening input-file: IN/dangling.pid"});
  std::sort(cases.begin(), cases.end(), [](const Case& a, const Case& b) { return a.name < b.name; });

  const RunResult result = RunKorvane({in.path() + "|" + out.path() + "|4721"});

  std::string messages;
  std::vector<std::string> converted;
  for (Case& c : cases) {
    if (!c.message.empty()) messages += c.message.replace(c.message.find("IN"), 2, in.path()) + "\n";
    if (c.output.empty()) continue;
    converted.push_back(c.name);
    EXPECT_TRUE(SameBytes(ReadFile(out / c.name), c.output)) << testing::PrintToString(c.name);
  }
  EXPECT_EQ(result.errorText, messages);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(ListDirectory(out.path()), converted) << "a file was written that should not be, or is missing";
}

TEST(HostileInputTest, AFileLargerThanTheAddressSpaceConverts) {
  // The memory a conversion needs does not grow with its file: 160 MiB of
  // zero bytes, one line without a line feed, convert within 128 MiB of
  // address space.
  if (kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
  if (Launched()) GTEST_SKIP() << "the launcher reserves more address space than the limit allows";
  TempDir in, out;
  const off_t size = off_t{160} << 20;
  WriteFile(in / "huge.pid", "");
  ASSERT_EQ(::truncate((in / "huge.pid").c_str(), size), 0);  // Sparse: costs no disk.
  const RunResult result = RunShell("ulimit -v 131072; exec \"$KORVANE\" '" + in.path() + "|" + out.path() + "|4721'");
  EXPECT_EQ(result.errorText, "");
  // The line's zero bytes add nothing to the checksum; its line break and the
  // empty line the conversion adds do.
  const std::string head = "Robot-Key: huge\r\nPid-Version: 1.1\r\n";
  const std::string tail = "\r\n\r\nChecksum: " + std::to_string((1306 + 2 * 23) * (104 + 117 + 103 + 101) % 13131313);
  struct stat info {};
  ASSERT_EQ(::stat((out / "huge.pid").c_str(), &info), 0);
  EXPECT_EQ(info.st_size, static_cast<off_t>(head.size() + tail.size()) + size);
  std::ifstream file(out / "huge.pid", std::ios::binary);
  std::string bytes(tail.size(), '\0');
  file.seekg(-static_cast<std::streamoff>(tail.size()), std::ios::end);
  file.read(&bytes[0], static_cast<std::streamsize>(bytes.size()));
  EXPECT_EQ(bytes, tail);
}

// A sparse input (two lines around a hole of 4 GiB) converts to an output
// whose hole stays a hole: it takes no more than 1 MiB of disk beyond what
// the input takes.
TEST(HostileInputTest, ASparseInputsHoleStaysAHole) {
  if (Launched()) GTEST_SKIP() << "4 GiB through the launcher would take many minutes";
  TempDir in, out;
  const off_t hole = off_t{4} << 30;
  const std::string first = "Pid-Version: 1.0\nx=1\n";
  const std::string last = "\ny=2\n";
  WriteFile(in / "sparse.pid", first);
  ASSERT_EQ(::truncate((in / "sparse.pid").c_str(), static_cast<off_t>(first.size()) + hole), 0);
  {
    std::ofstream file(in / "sparse.pid", std::ios::binary | std::ios::app);
    file << last;
  }
  const RunResult result = RunKorvane({in.path() + "|" + out.path() + "|4721"});
  EXPECT_EQ(result.errorText, "");
  struct stat input {};
  struct stat output {};
  ASSERT_EQ(::stat((in / "sparse.pid").c_str(), &input), 0);
  ASSERT_EQ(::stat((out / "sparse.pid").c_str(), &output), 0);
  const std::string head = "Robot-Key: sparse\r\nPid-Version: 1.1\r\nx=1\r\n";
  const std::string tail = "\r\ny=2\r\n\r\n\r\nChecksum: ";
  EXPECT_GT(output.st_size, static_cast<off_t>(head.size() + tail.size()) + hole);
  EXPECT_LE(output.st_blocks * 512, input.st_blocks * 512 + (off_t{1} << 20))
      << "the output takes " << output.st_blocks / 2 << " KiB of disk";
  std::ifstream file(out / "sparse.pid", std::ios::binary);
  std::string start(head.size(), '\0');
  file.read(&start[0], static_cast<std::streamsize>(start.size()));
  EXPECT_EQ(start, head);
  std::string end(tail.size() + 20, '\0');
  file.seekg(-static_cast<std::streamoff>(end.size()), std::ios::end);
  file.read(&end[0], static_cast<std::streamsize>(end.size()));
  EXPECT_NE(end.find(tail), std::string::npos);
}

// A file of text pieces and holes, as `layout` gives them: a number is a
// hole of that many bytes, anything else text written there.
struct Piece {
  std::string text;
  off_t hole = 0;
};

void WriteLaidOut(const std::string& path, const std::vector<Piece>& layout, bool sparse) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0) << path;
  off_t at = 0;
  const std::string zeros(1 << 16, '\0');
  for (const Piece& piece : layout) {
    if (piece.hole > 0 && !sparse) {
      for (off_t left = piece.hole; left > 0; left -= std::min<off_t>(left, zeros.size())) {
        ASSERT_EQ(::pwrite(fd, zeros.data(), std::min<off_t>(left, zeros.size()), at + piece.hole - left),
                  std::min<off_t>(left, zeros.size()));
      }
    }
    if (!piece.text.empty()) {
      ASSERT_EQ(::pwrite(fd, piece.text.data(), piece.text.size(), at), static_cast<ssize_t>(piece.text.size()));
    }
    at += piece.hole + static_cast<off_t>(piece.text.size());
  }
  ASSERT_EQ(::ftruncate(fd, at), 0);
  ::close(fd);
}

// Holes that are passed over unread convert to the very bytes their zeros
// give when they are read: in leading, version, body and trailing lines,
// in a version word, at the start and at the end, and written as holes.
TEST(HostileInputTest, HolesConvertAsTheZerosTheyHold) {
  constexpr off_t kMiB = off_t{1} << 20;
  const std::vector<std::vector<Piece>> layouts = {
      {{"", kMiB}, {"x=1\nPid-Version: 1.1\na=", 0}, {"", 3 * kMiB}, {"b\nChecksum: 1\nafter", 0}, {"", kMiB}},
      {{"lead", 0}, {"", 2 * kMiB}, {"\nPid-Version: 1.0\nbody\n", 0}, {"", 300 << 10}},
      {{"Pid-Version: ", 0}, {"", kMiB}, {"\nx=1\n", 0}},
      {{"Pid-Version: 1.1\nChecksum: 7", 0}, {"", kMiB}, {"\ntrailing\n", 0}, {"", 70 << 10}, {"end", 0}},
      {{"", 5 * kMiB}},
  };
  for (size_t i = 0; i < layouts.size(); ++i) {
    SCOPED_TRACE(i);
    TempDir sparseIn, denseIn, sparseOut, denseOut;
    WriteLaidOut(sparseIn / "R1.pid", layouts[i], true);
    WriteLaidOut(denseIn / "R1.pid", layouts[i], false);
    const RunResult sparse = RunKorvane({sparseIn.path() + "|" + sparseOut.path() + "|4721"});
    const RunResult dense = RunKorvane({denseIn.path() + "|" + denseOut.path() + "|4721"});
    EXPECT_EQ(sparse.errorText.empty(), dense.errorText.empty()) << sparse.errorText << dense.errorText;
    ASSERT_EQ(Exists(sparseOut / "R1.pid"), Exists(denseOut / "R1.pid"));
    if (!Exists(denseOut / "R1.pid")) continue;
    EXPECT_TRUE(SameBytes(ReadFile(sparseOut / "R1.pid"), ReadFile(denseOut / "R1.pid")));
    struct stat output {};
    ASSERT_EQ(::stat((sparseOut / "R1.pid").c_str(), &output), 0);
    EXPECT_LT(output.st_blocks * 512, kMiB) << "the holes were written out";
  }
}

}  // namespace
