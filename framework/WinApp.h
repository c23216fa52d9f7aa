#pragma once
// The application framework: the single application object is handed the
// command-line text and its start-up hook is called once.

#include <string>

class CWinApp {
 public:
  CWinApp();
  virtual ~CWinApp();
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  // The start-up hook; a false result ends the application.
  virtual bool InitInstance() = 0;

  // The command-line text, without the program's name (see Run).
  const std::string& CommandLine() const { return commandLine_; }
  void SetCommandLine(std::string text) { commandLine_ = std::move(text); }

  // Hands the one application object its command-line text and runs its
  // hook; returns the exit status, which is always 0. On Linux the text is
  // the arguments after the program's name joined with single blanks
  // (CommandLineFromArguments); on Windows it is the process's own command
  // line less the program's name (CommandLineAfterProgramName), so that
  // quotes reach the application as they were typed.
  static int Run(int argc, char** argv);

  // `argv[1..argc)` joined with single blanks, with leading characters of
  // codes 1 to 32 removed.
  static std::string CommandLineFromArguments(int argc, char** argv);

  // `processCommandLine` without the program's name and the characters of
  // codes 1 to 32 after it. A name that begins with a double quote ends at
  // the next double quote (or the end of the text); any other name ends at
  // the first character of code 1 to 32.
  static std::string CommandLineAfterProgramName(const std::string& processCommandLine);

 private:
  // Runs the hook of the one application object with `commandLine`.
  static int RunWith(std::string commandLine);

  std::string commandLine_;
};
