#pragma once
// One output written on its own, the way a directory run writes each of
// its outputs: the folder of its path opened, a run folder made there, the
// output's replacement and its text, and a commit with syncs of its own.

#include <memory>
#include <string>

#include "output/HeldBudget.h"
#include "output/OutputText.h"
#include "output/Replacement.h"
#include "output/RunFolder.h"
#include "output/WriteBehind.h"
#include "system/FileFacts.h"
#include "system/FileSystem.h"
#include "system/Folder.h"

class OutputAlone {
 public:
  // Opens the folder of `path` and prepares the output of `input` at that
  // path through `fileSystem`.
  explicit OutputAlone(const std::string& path, FileSystem& fileSystem = SystemFileSystem(),
                       const FileFacts& input = FileFacts());
  ~OutputAlone();

  // Whether the output's file was created.
  bool is_open() const { return text_ != nullptr; }

  // The output's text, to write to; only while is_open().
  OutputText& text() { return *text_; }

  // Ends the text, finishes the file, syncs it, puts it in place and syncs
  // that; the run folder is removed then. False where any step failed.
  bool Commit();

 private:
  FileSystem& fileSystem_;
  HeldBudget held_;
  std::unique_ptr<OutputNames> names_;
  Folder folder_;
  std::unique_ptr<RunFolder> run_;
  std::unique_ptr<Replacement> replacement_;
  OutputWriteBehind behind_;
  std::unique_ptr<OutputText> text_;
};
