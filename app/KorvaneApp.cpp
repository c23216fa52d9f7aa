/*
 * Answers the command-line text with the usage, the version or a conversion. A conversion first
 * needs non-empty text, then a split into fields, then an accepted access code, and each step that
 * fails shows its own message and stops the rest.
 */
#include "app/KorvaneApp.h"

#include "app/CommandLine.h"
#include "app/Lines.h"
#include "framework/MessageBox.h"

bool CKorvaneApp::InitInstance() {
  const std::string& text = CommandLine();
  switch (RequestOf(text)) {
    // A closed or full standard output would make the answer vanish unseen.
    case Request::ShowUsage:
      if (!ShowInformation(UsageText())) AfxMessageBox(kStandardOutputFailed);
      break;
    case Request::ShowVersion:
      if (!ShowInformation(VersionText())) AfxMessageBox(kStandardOutputFailed);
      break;
    case Request::Convert:
      ConvertIfAuthorized(text);
      break;
  }
  return false;
}

void CKorvaneApp::ConvertIfAuthorized(const std::string& text) {
  if (text.empty()) {
    AfxMessageBox("Korvane: command line expected!");
    return;
  }
  CommandLineFields fields;
  if (!SplitCommandLine(text, fields)) {
    AfxMessageBox("Korvane: command line not correct");
    return;
  }
  if (!IsAccessCode(fields.codeText)) {
    AfxMessageBox("Korvane: Sorry, you are not authorized for using!");
    return;
  }
  // Reached only when all three checks passed.
  ConvertDirectory(fields.inputDirectory, fields.outputDirectory);
}
