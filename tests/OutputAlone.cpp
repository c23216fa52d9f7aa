/*
 * Builds one output in steps, and any part that fails to open leaves text_ null so that is_open()
 * answers false. Commit runs in a fixed order: end the text, finish the file, sync the run folder,
 * replace, sync the folder entries.
 */
#include "OutputAlone.h"

#include "output/FolderSync.h"
#include "system/Path.h"

OutputAlone::OutputAlone(const std::string& path, FileSystem& fileSystem, const FileFacts& input)
    : fileSystem_(fileSystem),
      held_(fileSystem),
      folder_(fileSystem.OpenFolderByText(FolderTextOf(path)).folder),
      behind_(fileSystem) {
  if (!folder_.is_open()) return;
  run_ = RunFolder::Make(fileSystem_, folder_);
  if (!run_) return;
  names_ = std::make_unique<OutputNames>(fileSystem_, folder_);
  replacement_ = std::make_unique<Replacement>(fileSystem_, folder_, run_->folder(), path.substr(NameStart(path)),
                                               input, held_, *names_);
  if (replacement_->is_open()) text_ = std::make_unique<OutputText>(replacement_->file(), behind_);
}

// The text goes first because it writes to the replacement's file, and the replacement goes next.
// Both go before the members they were built on.
OutputAlone::~OutputAlone() {
  text_.reset();
  replacement_.reset();
}

bool OutputAlone::Commit() {
  if (!is_open()) return false;
  const Folder& run = run_->folder();
  bool committed = text_->End();
  text_.reset();
  committed = committed && replacement_->Finish();
  // Where a sync of everything cannot reach the files, it is skipped and not counted as a failure.
  committed = committed && (!fileSystem_.SyncAllReachesFiles(run) || fileSystem_.SyncAll(run));
  committed = committed && replacement_->Replace() && SyncEntries(fileSystem_, run);
  replacement_.reset();
  run_.reset();
  return committed;
}
