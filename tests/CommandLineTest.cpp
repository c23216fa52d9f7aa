#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "framework/WinApp.h"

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

// Lead bytes of code page 932, which Windows reads names in on a Japanese
// system: a stand-in for the system's own rule, the same on every machine.
bool IsLeadByteOf932(char byte) {
  const auto code = static_cast<unsigned char>(byte);
  return (code >= 0x81 && code <= 0x9f) || (code >= 0xe0 && code <= 0xfc);
}

TEST(CommandLineTest, SplitsACharacterAtATimeInADoubleByteCodePage) {
  // "ポンプ" (0x83 0x7c ...) holds the byte of "|"; "表" (0x95 0x5c) that of
  // "\". Neither is one.
  const std::string pump = "\x83\x7c\x83\x93\x83\x76";
  const std::string table = "\x95\x5c";
  const struct {
    std::string text, in, out, code;
  } cases[] = {
      {pump + "|out|4721", pump, "out", "4721"},
      {"in|" + pump + "|4721", "in", pump, "4721"},
      {"\"C:\\" + pump + " | " + table + "\\" + pump + " |4721\"", "C:\\" + pump, table + "\\" + pump, "4721\""},
      {pump + pump + "|" + table + "|" + pump, pump + pump, table, pump},
  };
  for (const auto& c : cases) {
    CommandLineFields fields;
    ASSERT_TRUE(SplitCommandLine(c.text, fields, IsLeadByteOf932)) << c.text;
    EXPECT_EQ(fields.inputDirectory, c.in) << c.text;
    EXPECT_EQ(fields.outputDirectory, c.out) << c.text;
    EXPECT_EQ(fields.codeText, c.code) << c.text;
  }
  // The "|" inside ポ is no separator, so one field is missing.
  CommandLineFields fields;
  EXPECT_FALSE(SplitCommandLine(pump + "|4721", fields, IsLeadByteOf932));
  // A lead byte ends the text: it is a character by itself.
  ASSERT_TRUE(SplitCommandLine("a|b|\x83", fields, IsLeadByteOf932));
  EXPECT_EQ(fields.codeText, "\x83");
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

// Whoever asks for help learns every form of asking, on one line, and what a
// script needs to know: where messages go, what their prefixes mean, that
// the exit status of a finished run tells nothing and what a stopped run
// ends with (as the system ends a program Ctrl+C stops), that OUTDIR must
// exist, and where the manual is. Both systems' texts are checked here,
// whichever this build is for.
TEST(CommandLineTest, TheUsageAnswersAScriptsQuestions) {
  const struct {
    UsageSystem system;
    std::vector<std::string> says;
    std::vector<std::string> saysNot;  // What belongs to the other system only.
    std::string manual;
  } cases[] = {
      {UsageSystem::Linux,
       {"one line on standard error", "wrote nothing to standard error",
        "The exit status is 0 for every run that finishes, whatever its problems",
        "A run stopped by Ctrl+C (SIGINT), SIGTERM or SIGHUP ends by that signal", "status 130 in the shell for Ctrl+C"},
       {"korvane.exe", "box", "-1073741510", "exit code"},
       std::string("man korvane\n(before installing, from the source folder: man -l ") + KORVANE_MANUAL_PAGE + ")"},
      {UsageSystem::Windows,
       {"korvane.com, which cmd runs for \"korvane\", writes each as one line\non standard error",
        "korvane.exe shows each in a box, or writes it as one\nline on standard error when that goes to a file or a pipe",
        "showed no message", "The exit code is 0 for every run that finishes, whatever its problems",
        "stopped by Ctrl+C ends with -1073741510"},
       {"man korvane", "man -l", "signal", "exit status"},
       "korvane.html, beside korvane.exe"},
  };
  for (const auto& c : cases) {
    const std::string usage = UsageText(c.system);
    SCOPED_TRACE(usage);
    EXPECT_EQ(usage.substr(0, usage.find('\n', usage.find('\n') + 1) + 1),
              "Usage: korvane \"INDIR|OUTDIR|CODE\"\n"
              "       korvane --help | -h | /? | --version\n");
    std::vector<std::string> says = {"\"Korvanex:\" tells of a file",  "\"Korvane:\" tells of the\ncommand line",
                                     "OUTDIR must exist",
                                     "--help, -h, /?   show this text",   "--version        show the version"};
    says.insert(says.end(), c.says.begin(), c.says.end());
    for (const std::string& text : says) {
      // The same words whatever line they break onto.
      std::string flat = usage, wanted = text;
      for (std::string* s : {&flat, &wanted}) std::replace(s->begin(), s->end(), '\n', ' ');
      EXPECT_NE(flat.find(wanted), std::string::npos) << text;
    }
    for (const std::string& text : c.saysNot) EXPECT_EQ(usage.find(text), std::string::npos) << text;
    const std::string end = "The manual tells the rest: " + c.manual;
    ASSERT_GE(usage.size(), end.size());
    EXPECT_EQ(usage.substr(usage.size() - end.size()), end);
    // Every line but the manual's (a build folder's path may be long) fits
    // a terminal of 80 columns.
    const std::string lines = usage.substr(0, usage.size() - c.manual.size());
    size_t lineStart = 0;
    for (size_t lineEnd; (lineEnd = lines.find('\n', lineStart)) != std::string::npos; lineStart = lineEnd + 1) {
      EXPECT_LE(lineEnd - lineStart, 79u) << lines.substr(lineStart, lineEnd - lineStart);
    }
  }
  EXPECT_EQ(UsageText(), UsageText(KORVANE_WINDOWS_BUILD ? UsageSystem::Windows : UsageSystem::Linux));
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
