/*
 * Default bodies for systems without these features: zeros go out as plain bytes through Write,
 * both hints do nothing, LookAt tells nothing, and both links refuse as unsupported.
 */
#include "system/OutputFile.h"

#include "system/Zeros.h"

bool OutputFile::WriteZeros(uint64_t count) {
  return WriteZerosThrough(count, [this](std::string_view zeros) { return Write(zeros); });
}

void OutputFile::WriteOut(uint64_t, uint64_t) {}

void OutputFile::DropCached(uint64_t, uint64_t) {}

bool OutputFile::LookAt(Entry&) { return false; }

Result OutputFile::Link(const Folder&, const std::string& name) {
  return Result::Failed("link", name, -1, Result::Why::kUnsupported);
}

Result OutputFile::LinkThroughPath(const Folder&, const std::string& name) {
  return Result::Failed("link", name, -1, Result::Why::kUnsupported);
}
