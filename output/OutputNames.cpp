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
  listed_ = fileSystem.List(folder, [this](std::string_view name, FileSystem::Listed) { standing_.emplace(name); });
}

bool OutputNames::ReachesItself(const std::string& name, const FileSystem::Target& found) const {
  if (found.standing == FileSystem::Standing::kNothing) return true;
  if (found.named != FileSystem::Target::Named::kUntold) return found.named == FileSystem::Target::Named::kItself;
  return !folds_ || (listed_ && standing_.count(name) != 0);
}

std::vector<bool> OutputNames::TakenForEarlier(const std::vector<std::string>& names) const {
  std::vector<bool> taken(names.size(), false);
  if (!folds_) return taken;
  std::unordered_set<std::string> seen;
  for (size_t i = 0; i < names.size(); ++i) taken[i] = !seen.insert(FoldedAscii(names[i])).second;
  return taken;
}
