// A document reads its text in blocks of a fixed size, so every line, marker,
// line break and byte that a block edge cuts must come out as if no edge were
// there: each text below is converted with its tricky part placed just
// before, on and just after a block edge, and compared with the same text
// converted in one block. Small blocks make every long line a long one, as
// the default block does for the longest lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ExpectedOutput.h"
#include "pid/PidFile.h"
#include "tests/support/MemoryStreams.h"

namespace {

// The converted bytes of `text` read in blocks of `block` bytes, and reads
// of at most `piece` bytes; or the message it was refused with.
std::string Convert(const std::string& text, size_t block, size_t piece = SIZE_MAX) {
  PidFile document("in/R7.pid");
  document.blockSize = block;
  MemoryTextInput in(text, piece);
  try {
    in >> document;
    MemoryTextOutput out;
    out << document;
    if (in.bad()) return "input failed";
    return out.Take();
  } catch (const Error& error) {
    return std::string("refused: ") + error.message;
  }
}

// `size` bytes of short parameter lines, the last byte a line feed; with
// `crLf`, each line feed but a first one at the very start after a CR.
std::string Filler(size_t size, bool crLf) {
  std::string filler(size, 'f');
  for (size_t i = 39; i < size; i += 40) filler[i] = '=';
  for (size_t i = 40; i < size; i += 40) filler[i - 1] = '\n';
  if (size > 0) filler[size - 1] = '\n';
  if (crLf) {
    for (size_t i = 1; i < size; ++i) {
      if (filler[i] == '\n') filler[i - 1] = '\r';
    }
  }
  return filler;
}

struct Part {
  const char* name;
  std::string bytes;  // Placed after lines of filler, then `tail` follows.
  std::string tail;
};

std::vector<Part> Parts() {
  const std::string body = "x=1\nChecksum: 5\nt=2";
  return {
      {"version line", "Pid-Version: 1.1\n", body},
      {"version line split in its blanks", "Pid-Version:    1.0  x\n", body},
      {"version line that does not parse", "Pid-Version:     \n", body},
      {"version word of another version", "Pid-Version: 1.10\n", body},
      {"checksum line", "Checksum: 77\n", "y=2\n"},
      {"robot-key line", "Robot-Key: R9\n", "y=2"},
      {"marker inside a parameter", "p=Checksum\n", "y=2"},
      {"line of 2999 characters", std::string(2999, 'w') + "\n", "y=2"},
      {"long line with a marker at its end", std::string(2999, 'w') + "Pid-Version: 1.1\n", body},
      {"CR LF pair", "q\r\n", "y\r\n"},
      {"CR alone and CR CR LF", "q\rr\r\r\n", "y"},
      {"zero byte", std::string("a\0b\n", 4), std::string("Che\0cksum\n", 10)},
      {"final line feed", "z=9\n", ""},
      {"final CR LF", "z=9\r\n", ""},
  };
}

TEST(BlockEdgeTest, EveryPartComesOutAsIfNoEdgeCutIt) {
  // Filler lines with LF, and with CR LF, which are written a run at a time.
  for (const size_t block : {LineReader::kBlockSize, size_t{64}}) {
    for (const bool crLf : {false, true}) {
      for (const Part& part : Parts()) {
        // The part starts from 13 bytes before the edge (so that every marker
        // ends on either side of it) to 2 bytes after, at the first edge and
        // at the third.
        for (const size_t edge : {block, 3 * block}) {
          for (size_t start = edge - 13; start <= edge + 2; ++start) {
            const std::string text = Filler(start, crLf) + part.bytes + part.tail;
            const std::string whole = Convert(text, text.size() + 1);
            ASSERT_EQ(Convert(text, block), whole)
                << part.name << ", block " << block << ", at " << start << (crLf ? ", CR LF" : "");
            if (block == 64 && start == edge) {
              ASSERT_EQ(Convert(text, block, 7), whole) << part.name << ", reads of 7 bytes";
            }
          }
        }
      }
    }
  }
}

TEST(BlockEdgeTest, OneLongLineAndOnlyLineFeeds) {
  const size_t block = 64;
  for (const size_t size : {block - 1, block, block + 1, 5 * block, 5 * block + 1}) {
    // A file that is one line, with markers at its very end or none.
    const std::string line(size, 'l');
    EXPECT_EQ(Convert(line, block), ExpectedOutputOfPlainText("R7", line)) << size;
    EXPECT_EQ(Convert(line + "\r\n", block), ExpectedOutputOfPlainText("R7", line + "\r\n")) << size;
    EXPECT_EQ(Convert(line + "Checksum", block), ExpectedOutput("R7", {}, {""})) << size;
    EXPECT_EQ(Convert(line + "Robot-Key\nx", block), ExpectedOutput("R7", {}, {"x", ""})) << size;
    EXPECT_EQ(Convert("Pid-Version:" + std::string(size, ' ') + "1.1", block), ExpectedOutput("R7", {}, {})) << size;
    // A file of line feeds only.
    const std::string feeds(size, '\n');
    EXPECT_EQ(Convert(feeds, block), ExpectedOutputOfPlainText("R7", feeds)) << size;
  }
}

TEST(BlockEdgeTest, MarkersAndVersionWordsAtEveryPlaceInALongLine) {
  // The later blocks of a long line start wherever the first one's length
  // puts them: lines of every length over two blocks put the marker, and the
  // version word, at every place against the edges.
  const size_t block = 64;
  for (size_t length = 2 * block; length < 4 * block; ++length) {
    for (const std::string& text : {std::string(length, 'l') + "Checksum\nx=1", std::string(length, 'l') + "\r\nx=1",
                                    "a\nPid-Version:" + std::string(length, ' ') + "1.1 c\nb\nChecksum: 2\nt",
                                    "Pid-Version:" + std::string(length, ' ') + "1.10\nb"}) {
      ASSERT_EQ(Convert(text, block), Convert(text, text.size() + 1)) << length << ": " << text.substr(length - 2, 20);
    }
  }
}

}  // namespace
