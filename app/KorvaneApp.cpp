#include "app/KorvaneApp.h"

#include "app/CommandLine.h"
#include "platform/MessageBox.h"

bool CKorvaneApp::InitInstance() {
  const std::string& text = CommandLine();
  if (text.empty()) {
    AfxMessageBox("Korvane: command line expected!");
    return false;
  }
  CommandLineFields fields;
  if (!SplitCommandLine(text, fields)) {
    AfxMessageBox("Korvane: command line not correct");
    return false;
  }
  if (!IsAccessCode(fields.codeText)) {
    AfxMessageBox("Korvane: Sorry, you are not authorized for using!");
    return false;
  }
  ConvertDirectory(fields.inputDirectory, fields.outputDirectory);
  return false;
}
