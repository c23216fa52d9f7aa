/*
 * Tests that reading a document and writing it in version "1.1" gives exact bytes: the checksum
 * arithmetic, where the header lands among leading and trailing lines, the extra empty body line
 * of a version "1.0" conversion, refusal of other versions, repeatability, a million-line input,
 * and inputs that change between the reading and the writing. Convert is the round trip each test
 * builds on: `>>` reads the input into a PidFile, and `<<` writes it to memory. The writing reads
 * the input again, so both must stay alive until `<<` returns.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "pid/Checksum.h"
#include "pid/PidFile.h"
#include "tests/support/MemoryStreams.h"

namespace {

// Reads `text` into a document for `path` and writes it in version "1.1".
std::string Convert(const std::string& path, const std::string& text) {
  PidFile document(path);
  MemoryTextInput in(text);
  in >> document;
  MemoryTextOutput out;
  out << document;
  return out.Take();
}

const std::string kHeader = "Robot-Key: abc\r\nPid-Version: 1.1\r\n";

TEST(ChecksumTest, WrapsTheProductToSignedThirtyTwoBits) {
  // Bytes are summed as signed chars: 97 + 98 + 99 = 294, while 0xE9 counts as 233 - 256 = -23.
  EXPECT_EQ(ByteSum("abc"), 294);
  EXPECT_EQ(ByteSum("\xE9"), -23);
  EXPECT_EQ(ByteSum("Pid-Version: 1.1"), 1306);
  // The checksum is the product wrapped to int32, then taken modulo 13131313 with the sign of the
  // product: 1559 * 294 = 458346 stays under the modulus.
  EXPECT_EQ(Checksum(1559, 294), 458346);
  // 10000000 * 300 = 3000000000 wraps to -1294967296, and -1294967296 % 13131313 = -8098622.
  EXPECT_EQ(Checksum(10000000, 300), -8098622);
  EXPECT_EQ(Checksum(13131313, 1), 0);
  EXPECT_EQ(Checksum(-13131314, 1), -1);
  EXPECT_EQ(Checksum(INT32_MIN, 1), INT32_MIN % 13131313);
}

TEST(ChecksumTest, ByteSumAgreesWithAPlainSignedSum) {
  // Sums are taken 16 bytes at a time with the rest one by one: every length
  // and start around those blocks, with bytes on both sides of 127.
  std::mt19937 random(1313);
  // 300 random bytes, so both signed halves of a char occur in every window.
  std::string bytes(300, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random());
  // Starts 0 to 16 put every offset against a 16-byte block. Sizes run from empty up to the end of
  // the string.
  for (size_t start = 0; start < 17; ++start) {
    for (size_t size = 0; start + size <= bytes.size(); ++size) {
      int32_t plain = 0;
      for (size_t i = start; i < start + size; ++i) plain += static_cast<signed char>(bytes[i]);
      ASSERT_EQ(ByteSum(std::string_view(bytes).substr(start, size)), plain) << start << "+" << size;
    }
  }
  // 1000003 is 62500 blocks of 16 plus 3 bytes, so the one-by-one tail adds to the block sums too.
  EXPECT_EQ(ByteSum(std::string(1000003, '\xFF')), -1000003);
  EXPECT_EQ(ByteSum(std::string(1000003, '\x80')), -128 * 1000003);
  EXPECT_EQ(ByteSum(std::string(1000003, '\x7F')), 127 * 1000003);
}

// The checksum sums the version line without its line end, plus each body line with CR LF (13 + 10
// = 23), and multiplies by the key's byte sum. For "x=1": 1306 + 230 + 23 = 1559, and 1559 * 294 =
// 458346. With no body it is 1306 * 294 = 383964. An empty key sums to 0 and gives 0.
TEST(PidWriteTest, WritesVersionOneOneByteForByte) {
  const struct {
    const char* name;
    std::string path;
    std::string input;
    std::string output;
  } cases[] = {
      {"worked example, 55 bytes", "abc", "Pid-Version: 1.1\nx=1", kHeader + "x=1\r\nChecksum: 458346"},
      {"no body lines", "abc", "Pid-Version: 1.1", kHeader + "Checksum: 383964"},
      {"empty key", "in/.pid", "Pid-Version: 1.1\nx=1", "Robot-Key: \r\nPid-Version: 1.1\r\nx=1\r\nChecksum: 0"},
      {"negative key byte", "\xE9", "Pid-Version: 1.1\nx=1",
       "Robot-Key: \xE9\r\nPid-Version: 1.1\r\nx=1\r\nChecksum: -35857"},
      {"negative body bytes", "abc", "Pid-Version: 1.1\n\xE9\xE9", kHeader + "\xE9\xE9\r\nChecksum: 377202"},
      {"leading and trailing lines", "abc", "lead\nRobot-Key: R0\nPid-Version: 1.1\nb1\nChecksum: 9\nt1\nt2",
       "lead\r\n" + kHeader + "b1\r\nChecksum: 433944\r\nt1\r\nt2"},
      {"final CR LF kept as trailing line", "abc", "L1\r\nRobot-Key: abc\r\nPid-Version: 1.1\r\nChecksum: 1\r\n",
       "L1\r\n" + kHeader + "Checksum: 383964\r\n"},
      {"final CR LF as body line", "abc", "Robot-Key: abc\r\nPid-Version: 1.1\r\nChecksum: 1\r\n",
       kHeader + "\r\nChecksum: 390726"},
      {"checksum line before version line", "abc", "p1\nChecksum: 1\np2\nPid-Version: 1.1\np3",
       "p1\r\np2\r\n" + kHeader + "p3\r\nChecksum: 438648"},
      {"checksum line right before version line: empty body, the rest trailing", "abc",
       "a\nChecksum: 1\nPid-Version: 1.1\nb", "a\r\n" + kHeader + "Checksum: 383964\r\nb"},
      {"the same, version 1.0", "abc", "a\nChecksum: 1\nPid-Version: 1.0\nb",
       "a\r\n" + kHeader + "\r\nChecksum: 390726\r\nb"},
      {"checksum line right before version line, before every other line: none", "abc",
       "Checksum: 1\nPid-Version: 1.1\nb", kHeader + "b\r\nChecksum: " + std::to_string(Checksum(1306 + 98 + 23, 294))},
      {"version 1.0, empty input, 54 bytes", "abc", "", kHeader + "\r\n\r\nChecksum: 397488"},
      {"version 1.0, one line, 57 bytes", "abc", "x=1", kHeader + "x=1\r\n\r\nChecksum: 465108"},
      {"version 1.0, final line feed", "abc", "x=1\n", kHeader + "x=1\r\n\r\n\r\nChecksum: 471870"},
      {"version 1.0, no body lines", "abc", "Checksum: 7", kHeader + "\r\nChecksum: 390726"},
      {"version 1.0 with leading and trailing lines", "abc", "l\nPid-Version: 1.0\nx=1\nChecksum: 1\nt",
       "l\r\n" + kHeader + "x=1\r\n\r\nChecksum: 465108\r\nt"},
      {"version 1.0, line of 2999 bytes stays whole", "abc", std::string(2999, 'x'),
       kHeader + std::string(2999, 'x') + "\r\n\r\nChecksum: " +
           std::to_string(Checksum(1306 + 2999 * 120 + 46, 294))},
      {"zero byte kept inside a line", "abc", std::string("Pid-Version: 1.1\na\0b", 20),
       kHeader + std::string("a\0b\r\nChecksum: ", 15) + std::to_string(Checksum(1306 + 97 + 98 + 23, 294))},
  };
  // The case name goes into the failure message, so a mismatch shows which layout broke.
  for (const auto& c : cases) EXPECT_EQ(Convert(c.path, c.input), c.output) << c.name;
}

// The version is checked only when writing. Reading these inputs succeeds.
TEST(PidWriteTest, RefusesOtherVersionsAfterTheLeadingLines) {
  // A zero byte is part of the version word like any other byte.
  for (const std::string& version : std::vector<std::string>{"2.0", "1.00", "1.10", "1.1x", std::string("1.1\0", 4)}) {
    PidFile document("abc");
    MemoryTextInput in("a\nb\nPid-Version: " + version + "\nx=1");
    in >> document;
    MemoryTextOutput out;
    try {
      out << document;
      ADD_FAILURE() << "wrote version " << version;
    } catch (const Error& error) {
      EXPECT_EQ(error.kind, Error::SyntaxError);
      EXPECT_STREQ(error.message, "don't know how to convert");
    }
    // The leading lines are already written when the version is refused, so a failed writing
    // leaves them in the output.
    EXPECT_EQ(out.Take(), "a\r\nb\r\n") << testing::PrintToString(version);
  }
}

// Converting under another folder with the same key "R1" must be a fixed point. The header, line
// ends and checksum are not changed a second time.
TEST(PidWriteTest, WritingAWrittenFileAgainGivesTheSameBytes) {
  const std::string inputs[] = {
      "x=1\ny=2",
      "lead\nPid-Version: 1.1\nb\nChecksum: 1\nt\n",
      std::string(2999, 'q') + "\n" + std::string(6000, 'r'),
      "a\r\r\nb\r",
  };
  for (const std::string& input : inputs) {
    const std::string once = Convert("in/R1.pid", input);
    EXPECT_EQ(Convert("out/R1.pid", once), once) << testing::PrintToString(input.substr(0, 40));
  }
}

TEST(PidWriteTest, ConvertsAMillionLines) {
  std::string input;
  for (int i = 0; i < 1000000; ++i) input += "p" + std::to_string(i % 10) + "=1\n";
  const std::string output = Convert("R1.pid", input);
  // The body is the million lines and two empty ones: the one after the last
  // line feed and the one the version "1.0" conversion adds.
  const uint32_t body = 1000000u * (112 + 48 + 61 + 49) + 4500000u * 1 + 1000002u * 23;
  const std::string tail = "Checksum: " + std::to_string(Checksum(static_cast<int32_t>(1306u + body), ByteSum("R1")));
  ASSERT_GE(output.size(), tail.size());
  EXPECT_EQ(output.substr(output.size() - tail.size()), tail);
  // The header "Robot-Key: R1\r\n" plus "Pid-Version: 1.1\r\n" is 15 + 18 = 33 bytes. Each line
  // "pN=1\r\n" is 6 bytes, and the two empty lines are 4 bytes.
  EXPECT_EQ(output.size(), 33 + 1000000 * 6 + 4 + tail.size());
}

// A text whose second reading differs from its first, as a file does that
// another program changes meanwhile; or one that only says it has changed.
class ChangingInput : public MemoryTextInput {
 public:
  // `piece` is passed straight to MemoryTextInput. `says` makes Unchanged report a change even
  // when the bytes are the same.
  ChangingInput(std::string first, std::string second, bool says, size_t piece)
      : MemoryTextInput(std::move(first), piece), second_(std::move(second)), says_(says) {}
  void Seek(uint64_t offset) override {
    // The first rewind starts the first reading, the second the second one.
    if (offset == 0 && ++rewinds_ == 2) text_ = second_;
    MemoryTextInput::Seek(offset);
  }
  bool Unchanged() override { return !says_; }

 private:
  std::string second_;
  bool says_;
  int rewinds_ = 0;
};

TEST(PidWriteTest, AnInputThatChangesBetweenTheReadingsFails) {
  const std::string text = "lead\nPid-Version: 1.1\nx=1\n" + std::string(300, 'L') + "\nChecksum: 1\nt";
  const auto changed = [&](size_t at, size_t count, const std::string& by) {
    return std::string(text).replace(at, count, by);
  };
  // Offsets in the cases count from "x=1": x + 4 is the first 'L' of the 300-byte line, and x + 2
  // is the '1'.
  const size_t x = text.find("x=1");
  const struct {
    const char* name;
    std::string second;
    bool says;  // Whether the input itself says it has changed.
    bool fails;
  } cases[] = {
      {"the same text", text, false, false},
      {"appended to", text + "\nu=2", false, true},
      {"cut", text.substr(0, text.size() - 3), false, true},
      {"cut in a long line", text.substr(0, x + 100), false, true},
      {"a long line shortened, the length kept", changed(x + 4, 2, "\n\n"), false, true},
      {"another version of the same length", changed(text.find("1.1"), 3, "1.0"), false, true},
      {"a parameter turned into a marker line", changed(x, 3, "Checksum"), false, true},
      {"a version line that no longer parses", changed(text.find(": 1.1"), 5, ":    "), false, true},
      {"a byte written over, said by the file", changed(x + 2, 1, "2"), true, true},
  };
  for (const auto& c : cases) {
    PidFile document("abc");
    // With blocks of 64 bytes and pieces of 50, the 300-byte line spans several of each. A change
    // inside it must still be noticed.
    document.blockSize = 64;
    ChangingInput in(text, c.second, c.says, 50);
    in >> document;
    // Reading alone never marks the input bad. Only the writing's second reading compares the
    // input with what was stored.
    ASSERT_FALSE(in.bad()) << c.name;
    MemoryTextOutput out;
    out << document;
    EXPECT_EQ(in.bad(), c.fails) << c.name;
  }
}

}  // namespace
