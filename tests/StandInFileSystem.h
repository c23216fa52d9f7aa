#pragma once
// Stand-ins for the file system that outputs go through, and a directory run
// in this process that uses one.

#include <string>
#include <string_view>
#include <vector>

#include "app/BatchLimits.h"
#include "platform/FileSystem.h"

// Passes every call on to `inner`; a stand-in derives from it and takes over
// the calls it changes.
class ForwardingFileSystem : public FileSystem {
 public:
  explicit ForwardingFileSystem(FileSystem& inner) : inner_(inner) {}

  size_t LongestPath() const override { return inner_.LongestPath(); }
  uint32_t CreationMask() override { return inner_.CreationMask(); }
  bool MayReplace(const Folder& folder, const std::string& name, const FileFacts& input, Target& found) override {
    return inner_.MayReplace(folder, name, input, found);
  }
  Handle CreateNew(const Folder& folder, const std::string& name, bool& exists) override {
    return inner_.CreateNew(folder, name, exists);
  }
  Handle CreateUnnamed(const Folder& folder) override { return inner_.CreateUnnamed(folder); }
  bool Write(Handle file, std::string_view bytes) override { return inner_.Write(file, bytes); }
  bool WriteZeros(Handle file, uint64_t count) override { return inner_.WriteZeros(file, count); }
  void WriteOut(Handle file, uint64_t from, uint64_t size) override { inner_.WriteOut(file, from, size); }
  void DropCached(Handle file, uint64_t from, uint64_t size) override { inner_.DropCached(file, from, size); }
  bool TakesWriteOutHints() const override { return inner_.TakesWriteOutHints(); }
  bool Finish(Handle file, const OutputAttributes& attributes) override { return inner_.Finish(file, attributes); }
  bool Close(Handle file) override { return inner_.Close(file); }
  void Abandon(Handle file) override { inner_.Abandon(file); }
  void Release(Handle held) override { inner_.Release(held); }
  bool PrivateRunFolders() const override { return inner_.PrivateRunFolders(); }
  bool List(const Folder& folder, const std::function<void(std::string_view, Listed)>& visit) override {
    return inner_.List(folder, visit);
  }
  bool LookAt(const Folder& folder, const std::string& name, Entry& found) override {
    return inner_.LookAt(folder, name, found);
  }
  bool Look(const Folder& folder, Entry& found) override { return inner_.Look(folder, found); }
  bool LookAtFile(Handle file, Entry& found) override { return inner_.LookAtFile(file, found); }
  std::unique_ptr<Folder> OpenFolder(const Folder& within, const std::string& name) override {
    return inner_.OpenFolder(within, name);
  }
  Made MakeFolder(const Folder& within, const std::string& name) override { return inner_.MakeFolder(within, name); }
  bool TryLock(const Folder& folder) override { return inner_.TryLock(folder); }
  bool MakePrivate(const Folder& folder) override { return inner_.MakePrivate(folder); }
  Result RemoveFolder(const Folder& within, const std::string& name) override {
    return inner_.RemoveFolder(within, name);
  }
  Result RemoveLeftover(const Folder& folder, const std::string& name) override {
    return inner_.RemoveLeftover(folder, name);
  }
  bool SyncAll(const Folder& run) override { return inner_.SyncAll(run); }
  Result Rename(const Folder& fromFolder, const std::string& from, const Folder& toFolder,
                const std::string& to) override {
    return inner_.Rename(fromFolder, from, toFolder, to);
  }
  Result Exchange(const Folder& aFolder, const std::string& a, const Folder& bFolder, const std::string& b) override {
    return inner_.Exchange(aFolder, a, bFolder, b);
  }
  Result MoveIfFree(const Folder& fromFolder, const std::string& from, const Folder& toFolder,
                    const std::string& to) override {
    return inner_.MoveIfFree(fromFolder, from, toFolder, to);
  }
  Result Link(Handle file, const Folder& folder, const std::string& name) override {
    return inner_.Link(file, folder, name);
  }
  bool SyncDirectory(const Folder& run) override { return inner_.SyncDirectory(run); }
  Result Remove(const Folder& folder, const std::string& name) override { return inner_.Remove(folder, name); }

 private:
  FileSystem& inner_;
};

// Converts every ".pid" file of `inputDirectory` into `outputDirectory` in
// this process, as the program does, with the outputs going through
// `fileSystem` in batches of at most `limits`. Returns the messages shown,
// in the order shown.
std::vector<std::string> ConvertInProcess(const std::string& inputDirectory, const std::string& outputDirectory,
                                          FileSystem& fileSystem, BatchLimits limits);
