#pragma once
// Stand-in for the application framework: the single application object is
// handed the command-line text and its start-up hook is called once.

#include <string>

class CWinApp {
 public:
  CWinApp();
  virtual ~CWinApp();
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  // The start-up hook; a false result ends the application.
  virtual bool InitInstance() = 0;

  // The command-line text: the arguments after the program name joined with
  // single blanks, with leading characters of codes 1 to 32 removed.
  const std::string& CommandLine() const { return commandLine_; }
  void SetCommandLine(std::string text) { commandLine_ = std::move(text); }

  // Forms the command-line text from `argv`, runs the hook of the one
  // application object and returns the exit status, which is always 0.
  static int Run(int argc, char** argv);

  // Joins `argv[1..argc)` into command-line text as Run does.
  static std::string CommandLineFromArguments(int argc, char** argv);

 private:
  std::string commandLine_;
};
