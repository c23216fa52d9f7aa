#include "app/ConvertFile.h"

#include <exception>
#include <mutex>
#include <shared_mutex>

#include "io/Error.h"
#include "pid/PidFile.h"
#include "platform/FileInput.h"

namespace {

// Inputs this large are converted alone: a document takes about two to three
// times its file's size in memory, and a 32-bit process has 2 GB in all.
constexpr uint64_t kLargeInput = uint64_t{32} << 20;

std::shared_mutex& ConversionMemory() {
  static std::shared_mutex memory;
  return memory;
}

// Converts one file into a finished output. The input is read whole and
// closed before the output is opened, so the two may be the same file.
FileOutcome Prepare(const std::string& inputPath, const std::string& outputPath) {
  FileOutcome outcome;
  PidFile document(inputPath);
  {
    FileTextInput input(inputPath);
    if (!input.is_open()) return {"Korvanex: error while opening input-file: " + inputPath, nullptr};
    std::shared_lock<std::shared_mutex> small(ConversionMemory(), std::defer_lock);
    std::unique_lock<std::shared_mutex> large(ConversionMemory(), std::defer_lock);
    if (input.Size() >= kLargeInput) {
      large.lock();
    } else {
      small.lock();
    }
    input >> document;
    if (input.bad()) return {"Korvanex: error while reading input-file: " + inputPath, nullptr};
    // An output that replaces no file gets the input's permission bits, as a
    // copy would: never more readable than what it was made from.
    outcome.output = std::make_unique<AtomicFile>(outputPath, input.Permissions());
    if (!outcome.output->is_open()) return {"Korvanex: error while opening output-file: " + outputPath, nullptr};
    *outcome.output << document;
  }
  if (!outcome.output->Finish()) return {WritingMessage(outputPath), nullptr};
  return outcome;
}

}  // namespace

std::string WritingMessage(const std::string& outputPath) {
  return "Korvanex: error while writing output-file: " + outputPath;
}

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

FileOutcome PrepareFile(const std::string& name, const std::string& inputPath, const std::string& outputPath) {
  // The robot key comes from the name; a line break in it would split the
  // robot-key line and corrupt the file.
  if (name.find_first_of("\r\n") != std::string::npos) return {"Korvane: line break in file name " + inputPath, nullptr};
  try {
    return Prepare(inputPath, outputPath);
  } catch (const Error& error) {
    return {std::string("Korvane: ") + error.message + " " + inputPath, nullptr};
  } catch (...) {
    // Nothing but exhausted memory is thrown past Error; the next file may
    // well be small enough.
    return {"Korvane: not enough memory " + inputPath, nullptr};
  }
}
