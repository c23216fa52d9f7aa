#include "output/Replacement.h"

#include "output/AttributePlan.h"
#include "output/OutputAttributes.h"
#include "output/Replaceable.h"

Replacement::Replacement(FileSystem& fileSystem, const Folder& folder, const Folder& run, const std::string& name,
                         const FileFacts& input, HeldBudget& held, const OutputNames& names)
    : fileSystem_(fileSystem), folder_(folder), run_(run), name_(name), input_(input) {
  if (!folder_.is_open() || !MayReplace(fileSystem_.LookAtTarget(folder_, name_, target_), target_, input_) ||
      !names.ReachesItself(name_, target_)) {
    return;
  }
  onlyIfFree_ = target_.standing == FileSystem::Standing::kNothing && names.folds();
  inPlace_ = IsTheInput(target_, input_);
  if (inPlace_) holding_ = fileSystem_.HoldInput(folder_, name_);
  // A replaced file the run may hold no more of is let go of at once.
  if (target_.held) target_.held = held.Reserve() ? held.Holding(std::move(target_.held)) : nullptr;
  // A file made in a private run folder (which has none) inherits no ACL;
  // one made in the output folder itself may.
  target_.attributes.aclInherited = run_.within() == nullptr;
  attributes_ = ChooseOutputAttributes(target_, input_, fileSystem_.CreationMask());
  const bool unnamed = target_.standing == FileSystem::Standing::kNothing && held.Reserve();
  temporary_ = TemporaryFile::Create(fileSystem_, run_, name_, unnamed ? &held : nullptr, attributes_);
}

Result Replacement::Finish() {
  if (!is_open() || finished_) return Result::Failed("finish", name_, -1, Result::Why::kNothingThere);
  OutputFile& file = temporary_->file();
  Result finished = file.Finish(attributes_);
  if (finished) finished = GiveAttributes(file, attributes_);
  if (finished && !fileSystem_.SyncAllReachesFiles(run_)) finished = file.Sync();
  // A named file is closed now; one without a name stays open to be linked.
  if (finished && !temporary_->unnamed()) finished = file.Close();
  finished_ = finished.done();
  if (!finished_) Discard();
  return finished;
}

bool Replacement::Replace() {
  if (!finished_) return false;
  finished_ = false;
  placed_ = temporary_->Place(folder_, name_, inPlace_ ? &input_ : nullptr, std::move(holding_), onlyIfFree_);
  temporary_.reset();
  return placed_.done();
}
