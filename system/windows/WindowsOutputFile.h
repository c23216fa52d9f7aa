#pragma once
// An output file on Windows: a temporary file created beside its target,
// owning the handle it was created with.
//
// The handle stays open until this object ends, after Close too: a later
// run removes a temporary file only when it can open it for itself alone
// (FileSystem::OpenLeftover), which it cannot while this run holds it. The
// run ends the object only once the file has taken its path or has been
// removed. The handle shares deleting, so that the move that puts the file
// in place, and its removal, are made while it is held.

#include <windows.h>

#include <string>

#include "system/OutputFile.h"

class WindowsOutputFile : public OutputFile {
 public:
  // Takes over `file`, created for writing as `name` (as failures name it).
  WindowsOutputFile(HANDLE file, std::string name) : file_(file), name_(std::move(name)) {}
  ~WindowsOutputFile() override;

  Result Write(std::string_view bytes) override;

  // Zeros are written like any bytes: no hole is made.
  Result WriteZeros(uint64_t count) override;

  // No hints: every byte goes to the disk with the flush (Sync).
  void WriteOut(uint64_t, uint64_t) override {}
  void DropCached(uint64_t, uint64_t) override {}

  // Gives the file what the replaced file keeps (FileSystem::LookAtTarget),
  // or, for a new output, ordinary attributes: its hidden, system and
  // not-content-indexed attributes, archive set, and its creation time, in
  // place of the marks of a temporary file. Nothing is flushed here (Sync).
  Result Finish(const OutputAttributes& attributes) override;

  // Windows keeps no owners, groups or permission bits of the POSIX kind:
  // refused (Why::kUnsupported).
  Result SetOwner(uint32_t owner, uint32_t group) override;
  Result SetGroup(uint32_t group) override;
  Result SetMode(uint32_t mode) override;

  // kSecurityEntry: the owner and DACL of the descriptor; kDaclEntry: its
  // DACL alone. Either is done at once where the file has them already.
  // The entries Finish gave (the kept attributes, the creation time) are
  // done; any other is refused (Why::kUnsupported).
  Result SetExtended(const std::string& name, const std::string& value) override;

  // Refused (Why::kUnsupported): no entry of the file is removed.
  Result RemoveExtended(const std::string& name) override;

  // The file's one flush: its bytes and what Finish gave it.
  Result Sync() override;

  // Reports nothing: the bytes were flushed by Sync, and the handle is kept
  // until this object ends (see the top).
  Result Close() override { return Result::Done(); }

  // Tells nothing: the run looks at what it made by its name.
  bool LookAt(Entry&) override { return false; }

  // Every output here is created with a name (FileSystem::CreateUnnamed).
  Result Link(const Folder&, const std::string& name) override {
    return Result::Failed("Link", name, ERROR_NOT_SUPPORTED, Result::Why::kUnsupported);
  }
  Result LinkThroughPath(const Folder&, const std::string& name) override {
    return Result::Failed("LinkThroughPath", name, ERROR_NOT_SUPPORTED, Result::Why::kUnsupported);
  }

 private:
  HANDLE file_;
  std::string name_;
};
