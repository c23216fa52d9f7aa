/*
 * Removes a file only once a look through the very handle that removes it proves it a leftover;
 * otherwise it stays, and the result says why.
 */
#include "output/Leftover.h"

bool ProvesLeftover(const Entry& seen, bool heldByNoOther) {
  return seen.isFile && (heldByNoOther || (seen.runners && seen.links == 1));
}

Result RemoveLeftover(FileSystem& fileSystem, const Folder& folder, const std::string& name) {
  FileSystem::Leftover opened = fileSystem.OpenLeftover(folder, name);
  if (!opened.file) return opened.result;
  Entry seen;
  const Result looked = opened.file->LookAt(seen);
  if (!looked) return looked;
  if (!ProvesLeftover(seen, opened.file->HeldByNoOther())) {
    return Result::Failed("RemoveLeftover", name, -1, Result::Why::kNotProved);
  }
  return opened.file->Remove();
}
