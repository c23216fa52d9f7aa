#include "app/ConvertFile.h"

#include <new>
#include <stdexcept>
#include <utility>

#include "output/OutputText.h"
#include "pid/PidFile.h"
#include "streams/Error.h"
#include "streams/FileInput.h"
#include "system/Printable.h"

namespace {

// Converts one file into a finished output. The input is read twice, the
// second time while the output is written, and stays open until then; the
// output is a file of its own until it is put in place, so the two may have
// the same path.
FileOutcome Prepare(FileSystem& fileSystem, HeldBudget& held, OutputWriteBehind& behind, const RunFolders& folders,
                    const std::string& name) {
  const std::string inputPath = folders.input.PathOf(name);
  const std::string outputPath = folders.output.PathOf(name);
  FileOutcome outcome;
  PidFile document(inputPath);
  {
    FileSystem::OpenedInput opened = fileSystem.OpenInput(folders.input, name);
    if (!opened.file) return {"Korvanex: error while opening input-file: " + inputPath, nullptr, 0, opened.result};
    FileTextInput input(std::move(opened.file));
    input >> document;
    if (input.bad()) return {ReadingMessage(inputPath), nullptr, 0, input.Cause()};
    // The output is never more readable than what it was made from.
    outcome.output =
        std::make_unique<Replacement>(fileSystem, folders.output, folders.run, name, input.Facts(), held, folders.names);
    if (!outcome.output->is_open()) return {OutputOpeningMessage(outputPath), nullptr};
    OutputText text(outcome.output->file(), behind);
    text << document;
    // An input that could not be read again, or changed in between, leaves
    // no output.
    if (input.bad()) return {ReadingMessage(inputPath), nullptr, 0, input.Cause()};
    if (!text.End()) return {WritingMessage(outputPath), nullptr, 0, text.Cause()};
    outcome.bytes = text.BytesWritten();
  }
  const Result finished = outcome.output->Finish();
  if (!finished) return {WritingMessage(outputPath), nullptr, 0, finished};
  return outcome;
}

}  // namespace

std::string WritingMessage(const std::string& outputPath) {
  return "Korvanex: error while writing output-file: " + outputPath;
}

std::string OutputOpeningMessage(const std::string& outputPath) {
  return "Korvanex: error while opening output-file: " + outputPath;
}

std::string PlacingMessage(const std::string& outputPath, const Renamed& placed) {
  // A name the output could not take, or a file at it that another program
  // kept from being replaced to the last try (it has it open, as a viewer
  // does: nothing the user could free on the disk would help).
  const Result::Why why = placed.cause.why();
  const bool nameNotTaken = why == Result::Why::kTaken || why == Result::Why::kRefused || why == Result::Why::kBusy;
  return nameNotTaken ? OutputOpeningMessage(outputPath) : WritingMessage(outputPath);
}

std::string ReadingMessage(const std::string& inputPath) {
  return "Korvanex: error while reading input-file: " + inputPath;
}

std::string ChangedInputMessage(const RunFolders& folders, const std::string& name, const Renamed& placed) {
  const std::string message = ReadingMessage(folders.input.PathOf(name));
  switch (placed.kept) {
    case Renamed::Kept::kAside:
      return message + " (what stood at its name meanwhile is now " + folders.output.PathOf(placed.keptAs) + ")";
    case Renamed::Kept::kInRunFolder:
      return message + " (what stood at its name meanwhile could not be put back and is in " + folders.run.text() +
             ")";
    case Renamed::Kept::kAtItsName:
      break;
  }
  return message;
}

std::string LeftInputMessage(const Folder& output, const RunFolder::LeftInput& left) {
  const std::string message = ReadingMessage(output.PathOf(left.input.name));
  if (left.input.keptAs.empty()) {
    return message + " (what stood at its name meanwhile could not be put back and is in " +
           output.PathOf(left.runFolder) + ")";
  }
  return message + " (what stood at its name meanwhile is now " + output.PathOf(left.input.keptAs) + ")";
}

std::string OnOneLine(const std::string& message) {
  static const char kHex[] = "0123456789abcdef";
  std::string shown;
  for (size_t at = 0; at < message.size();) {
    const size_t printable = PrintableLength(std::string_view(message).substr(at));
    if (printable > 0) {
      shown.append(message, at, printable);
      at += printable;
      continue;
    }
    const unsigned char byte = static_cast<unsigned char>(message[at++]);
    if (byte == '\n') {
      shown += "\\n";
    } else if (byte == '\r') {
      shown += "\\r";
    } else if (byte == '\t') {
      shown += "\\t";
    } else {
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 0xf];
    }
  }
  return shown;
}

FileOutcome PrepareFile(FileSystem& fileSystem, HeldBudget& held, OutputWriteBehind& behind, const RunFolders& folders,
                        const std::string& name) {
  // The robot key comes from the name; a line break in it would split the
  // robot-key line and corrupt the file.
  if (name.find_first_of("\r\n") != std::string::npos) {
    return {"Korvane: line break in file name " + folders.input.PathOf(name), nullptr};
  }
  try {
    return Prepare(fileSystem, held, behind, folders, name);
  } catch (const Error& error) {
    return {std::string("Korvane: ") + error.message + " " + folders.input.PathOf(name), nullptr};
  } catch (const std::bad_alloc&) {
    // Memory ran out for this file; the next one may well be small enough.
    return {"Korvane: not enough memory " + folders.input.PathOf(name), nullptr};
  } catch (const std::length_error&) {
    // A string or a table that would outgrow what the process can address.
    return {"Korvane: not enough memory " + folders.input.PathOf(name), nullptr};
  }
}
