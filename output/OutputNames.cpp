#include "output/OutputNames.h"

namespace {

// `name` with each ASCII letter in lower case, but where it follows a byte
// above ASCII: the byte pair is kept as it is.
std::string FoldedAscii(const std::string& name) {
  std::string folded = name;
  for (size_t at = 0; at < folded.size(); ++at) {
    const unsigned char byte = static_cast<unsigned char>(folded[at]);
    if (byte >= 0x80) {
      ++at;
    } else if (byte >= 'A' && byte <= 'Z') {
      folded[at] = static_cast<char>(byte - 'A' + 'a');
    }
  }
  return folded;
}

}  // namespace

OutputNames::OutputNames(FileSystem& fileSystem, const Folder& folder)
    : folds_(fileSystem.FoldsNames(folder)), tellsNames_(fileSystem.TellsNamesFound()) {
  if (!folds_ || tellsNames_) return;
  bool kept = true;
  listed_ = fileSystem.List(folder, [&](std::string_view name, FileSystem::Listed) {
    if (kept) kept = standing_.Add(name);
  });
  // A listing that could not be kept whole proves no name listed.
  listed_ = listed_ && kept;
  if (!listed_) standing_.Clear();
  standing_.Sort();
}

bool OutputNames::ReachesItself(const std::string& name, const FileSystem::Target& found) const {
  if (found.standing == FileSystem::Standing::kNothing) return true;
  if (found.named != FileSystem::Target::Named::kUntold) return found.named == FileSystem::Target::Named::kItself;
  return !folds_ || (listed_ && standing_.Contains(name));
}

bool EarlierNames::Taken(const std::string& name) { return folds_ && !seen_.insert(FoldedAscii(name)).second; }
