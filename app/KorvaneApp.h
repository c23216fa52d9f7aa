#pragma once
// The application: answers a request for the usage or the version, or checks
// the command line and converts a directory.

#include <string>

#include "platform/WinApp.h"

class CKorvaneApp : public CWinApp {
 public:
  // Shows the usage or the version when the command-line text asks for
  // them, and otherwise converts (ConvertIfAuthorized). Returns false in
  // every case, which ends the application.
  bool InitInstance() override;

  // Parses the command-line text, checks the access code and, when both are
  // sound, converts the directory. Every problem is shown as a message.
  void ConvertIfAuthorized(const std::string& text);

  // Converts every ".pid" file of `inputDirectory` into version "1.1" under
  // the same name in `outputDirectory`, one file at a time, showing one
  // message for each file that fails and going on with the next.
  void ConvertDirectory(const std::string& inputDirectory, const std::string& outputDirectory);
};
