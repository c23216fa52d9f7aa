#pragma once
// Converting one file, up to the point where its output waits, complete, for
// the sync that lets it replace its path.

#include <memory>
#include <string>

#include "output/HeldBudget.h"
#include "output/OutputNames.h"
#include "output/Replacement.h"
#include "output/RunFolder.h"
#include "output/WriteBehind.h"
#include "system/FileSystem.h"
#include "system/Folder.h"

// What became of one file.
struct FileOutcome {
  std::string message;                   // The message to show; "" while all is well.
  std::unique_ptr<Replacement> output;   // The finished output, until it replaced its path.
  uint64_t bytes = 0;                    // The bytes written to it.
  // Where the input could not be opened or read, or the output written: the
  // call that failed; done where none did (an input cut, grown or changed
  // is no failed call).
  Result cause = Result::Done();
};

// The folders of a directory run, each opened once: where the inputs are,
// where the outputs go, and the run folder made there for the temporary
// files (output/RunFolder.h), and which names of the output folder an
// output may take (output/OutputNames.h).
struct RunFolders {
  const Folder& input;
  const Folder& output;
  const Folder& run;
  const OutputNames& names;
};

// Reads the file `name` of the input folder, converts it and writes it,
// finished (Replacement::Finish), through `fileSystem` to a temporary file
// in the run folder, holding open no more files than `held` lets it and
// handing its large pieces to `behind`; or gives the message for what went
// wrong. Nothing is thrown. Safe to call
// from several threads at once; a conversion's memory does not grow with
// its file.
FileOutcome PrepareFile(FileSystem& fileSystem, HeldBudget& held, OutputWriteBehind& behind, const RunFolders& folders,
                        const std::string& name);

// The message for an output that could not be written out or put in place.
std::string WritingMessage(const std::string& outputPath);

// The message for an output whose name could not be taken: what stands
// there may not be replaced, or is another file's under another of its
// names, or the output folder will not give the name.
std::string OutputOpeningMessage(const std::string& outputPath);

// The message for `placed`, an output that failed to take its name
// `outputPath`: the opening message where the name could not be taken
// (Renamed::why: taken, refused, or a file at it that another program kept
// from being replaced to the last try), the writing message for any other
// failure.
std::string PlacingMessage(const std::string& outputPath, const Renamed& placed);

// The message for an input that could not be read, or that another file
// replaced before its output could take its place.
std::string ReadingMessage(const std::string& inputPath);

// The message for an input that, in place, was found changed, or replaced
// by another file, when its output was to take its name (`placed`, the
// rename's result): the reading message, and where that file now is when it
// could not stay at its name.
std::string ChangedInputMessage(const RunFolders& folders, const std::string& name, const Renamed& placed);

// The message for an input of `output` that a run killed while it replaced
// it left in its run folder, changed since it was read (RunFolder::
// inputsFound): the reading message, and where that file now is.
std::string LeftInputMessage(const Folder& output, const RunFolder::LeftInput& left);

// `message` on one line, with nothing left to act on a terminal: what the
// user's terminal prints as text (PrintableLength) stays as it is; of the
// rest, line feed, carriage return and tab show as \n, \r and \t, and every
// other byte as \x and two hex digits (ESC as \x1b; in the C locale every
// byte from 0x80 on, in a UTF-8 locale C1 controls and invalid bytes).
std::string OnOneLine(const std::string& message);
