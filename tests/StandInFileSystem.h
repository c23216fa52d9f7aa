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
  bool MayReplace(const std::string& target, const FileFacts& input, Target& found) override {
    return inner_.MayReplace(target, input, found);
  }
  Handle CreateNew(const std::string& path, bool& exists) override { return inner_.CreateNew(path, exists); }
  Handle CreateUnnamed(const std::string& directory) override { return inner_.CreateUnnamed(directory); }
  bool Write(Handle file, std::string_view bytes) override { return inner_.Write(file, bytes); }
  bool Finish(Handle file, const OutputAttributes& attributes) override { return inner_.Finish(file, attributes); }
  bool Close(Handle file) override { return inner_.Close(file); }
  void Abandon(Handle file) override { inner_.Abandon(file); }
  void Release(Handle held) override { inner_.Release(held); }
  bool OpenDirectory(const std::string& directory) override { return inner_.OpenDirectory(directory); }
  void CloseDirectory(const std::string& directory) override { inner_.CloseDirectory(directory); }
  bool SyncAll(const std::string& directory) override { return inner_.SyncAll(directory); }
  bool Rename(const std::string& from, const std::string& to, const FileFacts* replacing) override {
    return inner_.Rename(from, to, replacing);
  }
  bool Names(const std::string& path, const FileFacts& file) override { return inner_.Names(path, file); }
  bool Link(Handle file, const std::string& path) override { return inner_.Link(file, path); }
  bool SyncDirectory(const std::string& directory) override { return inner_.SyncDirectory(directory); }
  bool Remove(const std::string& path) override { return inner_.Remove(path); }

 private:
  FileSystem& inner_;
};

// Converts every ".pid" file of `inputDirectory` into `outputDirectory` in
// this process, as the program does, with the outputs going through
// `fileSystem` in batches of at most `limits`. Returns the messages shown,
// in the order shown.
std::vector<std::string> ConvertInProcess(const std::string& inputDirectory, const std::string& outputDirectory,
                                          FileSystem& fileSystem, BatchLimits limits);
