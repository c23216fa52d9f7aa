#include <gtest/gtest.h>

#include "app/CommandLine.h"
#include "platform/WinApp.h"

namespace {

TEST(CommandLineTest, SplitsIntoTrimmedDirectoriesAndCodeText) {
  const struct {
    std::string text;
    bool splits;
    std::string in, out, code;
  } cases[] = {
      {"in|out|4721", true, "in", "out", "4721"},
      {"\"in|out|4721\"", true, "in", "out", "4721\""},
      {" \tin dir \t| out\t|  4721 ", true, "in dir", "out", "  4721 "},
      {"a|b|4721|more", true, "a", "b", "4721|more"},
      {"||4721", false, "", "", ""},
      {" \t|out|4721", false, "", "", ""},
      {"in| |4721", false, "", "", ""},
      {"in/|out/|4721", true, "in/", "out/", "4721"},
      {"x\"y|o|1", true, "x\"y", "o", "1"},
      {"\"", false, "", "", ""},
      {"in out 4721", false, "", "", ""},
      {"in|out 4721", false, "", "", ""},
  };
  for (const auto& c : cases) {
    CommandLineFields fields;
    ASSERT_EQ(SplitCommandLine(c.text, fields), c.splits) << c.text;
    if (!c.splits) continue;
    EXPECT_EQ(fields.inputDirectory, c.in) << c.text;
    EXPECT_EQ(fields.outputDirectory, c.out) << c.text;
    EXPECT_EQ(fields.codeText, c.code) << c.text;
  }
}

TEST(CommandLineTest, ReadsTheAccessCodeLikeAtoi) {
  const struct {
    const char* text;
    bool accepted;
  } cases[] = {
      {"4721", true},           {"  \t4721", true},       {"+4721", true},
      {"0004721", true},        {"4721\"", true},         {"4721|x", true},
      {"4721abc", true},        {"000000000000000000000000004721", true},
      {"-4721", false},         {"47 21", false},         {"", false},
      {"4722", false},          {"x4721", false},         {"+-4721", false},
      {"4294971417", false},    {"99999999999999999999999", false},
      {"-4294962575", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsAccessCode(c.text), c.accepted) << c.text;
}

// Help and version are asked for with white space around the word too (cmd
// keeps the blank before "2> help.txt"); a near miss stays a conversion's
// command line, and so keeps the message it always had.
TEST(CommandLineTest, RecognisesHelpAndVersionWithWhiteSpaceAround) {
  const struct {
    std::string text;
    Request request;
  } cases[] = {
      {"--help", Request::ShowUsage},        {"-h", Request::ShowUsage},
      {"/?", Request::ShowUsage},            {"--help ", Request::ShowUsage},
      {" \t-h\r\n", Request::ShowUsage},    {"/?  ", Request::ShowUsage},
      {"--version", Request::ShowVersion},   {"--version\t ", Request::ShowVersion},
      {"\v--version\f", Request::ShowVersion},
      {"", Request::Convert},                {"--HELP", Request::Convert},
      {"-help", Request::Convert},           {"/h", Request::Convert},
      {"-?", Request::Convert},              {"/ ?", Request::Convert},
      {"\"--help\"", Request::Convert},      {"\"/?\"", Request::Convert},
      {"--version --help", Request::Convert}, {"--help x", Request::Convert},
      {"/?|x|4721", Request::Convert},       {"-h|-h|4721", Request::Convert},
  };
  for (const auto& c : cases) EXPECT_EQ(RequestOf(c.text), c.request) << testing::PrintToString(c.text);
}

// Whoever asks for help learns every form of asking, and where the manual is.
TEST(CommandLineTest, TheUsageNamesEveryWayToAskAndTheManual) {
  const std::string usage = UsageText();
  for (const char* word : {"--help", "-h", "/?", "--version", "INDIR|OUTDIR|CODE"}) {
    EXPECT_NE(usage.find(word), std::string::npos) << word;
  }
  const std::string end = std::string("The manual tells the rest: ") + KORVANE_MANUAL;
  ASSERT_GE(usage.size(), end.size());
  EXPECT_EQ(usage.substr(usage.size() - end.size()), end);
}

TEST(CommandLineTest, JoinsArgumentsAndDropsLeadingControlCharacters) {
  const struct {
    std::vector<std::string> arguments;
    std::string text;
  } cases[] = {
      {{}, ""},
      {{"   "}, ""},
      {{"in|out|4721"}, "in|out|4721"},
      {{"in", "|", "out", "|", "4721"}, "in | out | 4721"},
      {{" \t\x01in|o|1 "}, "in|o|1 "},
      {{"", "a"}, "a"},
  };
  for (const auto& c : cases) {
    std::vector<char*> argv{const_cast<char*>("korvane")};
    for (const std::string& word : c.arguments) argv.push_back(const_cast<char*>(word.c_str()));
    EXPECT_EQ(CWinApp::CommandLineFromArguments(static_cast<int>(argv.size()), argv.data()), c.text);
  }
}

// The Windows command line is taken as typed: only the program's name and
// the blanks after it go, and the quotes around the argument stay.
TEST(CommandLineTest, DropsTheProgramNameFromTheProcessCommandLine) {
  const struct {
    std::string processCommandLine;
    std::string text;
  } cases[] = {
      {"korvane.exe C:\\pid|C:\\out|4721", "C:\\pid|C:\\out|4721"},
      {"korvane.exe \"C:\\pid|C:\\out|4721\"", "\"C:\\pid|C:\\out|4721\""},
      {"\"C:\\Program Files\\korvane.exe\"  \t in|out|4721", "in|out|4721"},
      {"\"C:\\tools\\korvane.exe\"in|out|4721", "in|out|4721"},
      {"\"unclosed name in|out|4721", ""},
      {"korvane.exe", ""},
      {"korvane.exe   ", ""},
      {"korvane.exe\tin | out | 4721 ", "in | out | 4721 "},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CWinApp::CommandLineAfterProgramName(c.processCommandLine), c.text) << c.processCommandLine;
  }
}

}  // namespace
