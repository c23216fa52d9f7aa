// The directory run: every ".pid" file of the input directory, one at a time.
#include <exception>

#include "app/KorvaneApp.h"
#include "io/Error.h"
#include "pid/PidFile.h"
#include "platform/AtomicFile.h"
#include "platform/FileFind.h"
#include "platform/FileInput.h"
#include "platform/MessageBox.h"
#include "platform/Path.h"

namespace {

// Converts one file and returns the message to show, or "" when it converted.
// The input is read whole and closed before the output is opened, so the
// two may be the same file; the output replaces its path only once complete.
std::string ConvertFile(const std::string& inputPath, const std::string& outputPath) {
  PidFile document(inputPath);
  {
    FileTextInput input(inputPath);
    if (!input.is_open()) return "Korvanex: error while opening input-file: " + inputPath;
    input >> document;
    if (input.bad()) return "Korvanex: error while reading input-file: " + inputPath;
  }
  AtomicFile output(outputPath);
  if (!output.is_open()) return "Korvanex: error while opening output-file: " + outputPath;
  output << document;
  if (!output.Commit()) return "Korvanex: error while writing output-file: " + outputPath;
  return "";
}

// A message is one line: line breaks within paths are shown as \r and \n.
std::string OnOneLine(const std::string& message) {
  std::string shown;
  for (const char c : message) {
    if (c == '\n') {
      shown += "\\n";
    } else if (c == '\r') {
      shown += "\\r";
    } else {
      shown += c;
    }
  }
  return shown;
}

std::string ConvertFileGuarded(const std::string& name, const std::string& inputPath, const std::string& outputPath) {
  // The robot key comes from the name; a line break in it would split the
  // robot-key line and corrupt the file.
  if (name.find_first_of("\r\n") != std::string::npos) return "Korvane: line break in file name " + inputPath;
  try {
    return ConvertFile(inputPath, outputPath);
  } catch (const Error& error) {
    return std::string("Korvane: ") + error.message + " " + inputPath;
  } catch (...) {
    // Nothing but exhausted memory is thrown past Error; the next file may
    // well be small enough.
    return "Korvane: not enough memory " + inputPath;
  }
}

}  // namespace

void CKorvaneApp::ConvertDirectory(const std::string& inputDirectory, const std::string& outputDirectory) {
  CFileFind search;
  bool more = search.FindFile(JoinPath(inputDirectory, "*.pid"));
  // A directory without .pid files has nothing to convert; one that cannot
  // be searched must not pass for that.
  if (search.SearchFailed()) {
    AfxMessageBox(OnOneLine("Korvanex: error while opening input-directory: " + inputDirectory));
    return;
  }
  while (more) {
    more = search.FindNextFile();
    const std::string& name = search.GetFileName();
    const std::string message = ConvertFileGuarded(name, JoinPath(inputDirectory, name), JoinPath(outputDirectory, name));
    if (!message.empty()) AfxMessageBox(OnOneLine(message));
  }
}
