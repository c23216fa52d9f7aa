/*
 * Checks how an Error prints through the text output stream for each kind, that a copy keeps the
 * message and kind, and that Raise throws something caught as A_Output that prints the same text
 * and is an Error underneath.
 */
#include <gtest/gtest.h>

#include "streams/Error.h"
#include "tests/support/MemoryStreams.h"

namespace {

std::string Printed(const Error& error) {
  Error copy = error;
  MemoryTextOutput out;
  out << copy;
  return out.Take();
}

TEST(ErrorTest, PrintsThePrefixOfItsKind) {
  const struct {
    int32_t kind;
    const char* expected;
  } cases[] = {
      {0, "couldn't open file: text\r\n"},
      {1, "syntax error while reading line:\r\ntext\r\n"},
      {2, "consistence error in variable: text\r\n"},
      {3, "error by variable ordering in class: text\r\n"},
      {4, "text\r\n"},
      {-1, "text\r\n"},
  };
  // Kinds outside 0 to 3, above and below, print the message alone; the kind goes after the
  // comparison to name the failing case.
  for (const auto& c : cases) EXPECT_EQ(Printed(Error(c.kind, "text")), c.expected) << "kind " << c.kind;
}

TEST(ErrorTest, CopiesShareTheMessageText) {
  static const char kText[] = "unknown Pid-Version";
  const Error original(Error::SyntaxError, kText);
  const Error copy = original;
  EXPECT_EQ(copy.message, kText);
  EXPECT_EQ(copy.kind, 1);
}

TEST(ErrorTest, RaisedErrorIsCaughtAsOutputInterface) {
  static const char kText[] = "don't know how to convert";
  try {
    Raise(Error(Error::SyntaxError, kText));
    FAIL() << "Raise returned";
  } catch (A_Output& caught) {
    MemoryTextOutput out;
    out << caught;
    EXPECT_EQ(out.Take(), "syntax error while reading line:\r\ndon't know how to convert\r\n");
    // Casting to a reference throws std::bad_cast if the caught object is not an Error, which
    // fails the test.
    EXPECT_EQ(dynamic_cast<Error&>(caught).message, kText);
  }
}

}  // namespace
