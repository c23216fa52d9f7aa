#pragma once
// The application: answers a request for the usage or the version, or checks
// the command line and converts a directory.

#include <string>

#include "app/BatchLimits.h"
#include "system/FileSystem.h"
#include "framework/WinApp.h"

class CKorvaneApp : public CWinApp {
 public:
  // Converts through the system's file system, in batches of the usual
  // size.
  CKorvaneApp() : CKorvaneApp(SystemFileSystem(), BatchLimits()) {}
  // Converts through `fileSystem` (a test's stand-in), in batches of at
  // most `limits`.
  CKorvaneApp(FileSystem& fileSystem, BatchLimits limits) : fileSystem_(fileSystem), limits_(limits) {}

  // Shows the usage or the version when the command-line text asks for
  // them, and otherwise converts (ConvertIfAuthorized). Returns false in
  // every case, which ends the application.
  bool InitInstance() override;

  // Parses the command-line text, checks the access code and, when both are
  // sound, converts the directory. Every problem is shown as a message.
  void ConvertIfAuthorized(const std::string& text);

  // Converts every ".pid" file of `inputDirectory` into version "1.1" under
  // the same name in `outputDirectory`, showing one message for each file
  // that fails and going on with the next (app/ConvertDirectory.cpp).
  void ConvertDirectory(const std::string& inputDirectory, const std::string& outputDirectory);

 private:
  FileSystem& fileSystem_;
  const BatchLimits limits_;
};
