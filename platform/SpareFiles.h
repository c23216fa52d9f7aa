#pragma once
// Files that outputs swapped out of their places (FileSystem::Exchange),
// kept under their temporary names so that later outputs are written over
// them (FileSystem::Reuse) instead of into new files. Replacing many small
// files is slow mostly because each replaced file's blocks are freed and new
// ones allocated; a spare's blocks are used again instead. Every spare
// stays registered for removal on a signal, and whatever is left is removed
// at the end.

#include <mutex>
#include <string>
#include <vector>

#include "platform/FileSystem.h"

class SpareFiles {
 public:
  explicit SpareFiles(FileSystem& fileSystem = CurrentFileSystem()) : fileSystem_(fileSystem) {}
  // Removes the spares left.
  ~SpareFiles();
  SpareFiles(const SpareFiles&) = delete;
  SpareFiles& operator=(const SpareFiles&) = delete;

  // Adds the file at `path`. Only once the swap that put it there is durable
  // (FileSystem::SyncDirectory): writing over it before could leave the
  // path it was swapped out of with half-written bytes after a power cut.
  void Add(std::string path);

  // Takes a spare to write over; empty when there is none.
  std::string Take();

  // Removes `path`, a spare that was taken but could not be reused.
  void Remove(const std::string& path);

  // Removes every spare left.
  void RemoveAll();

 private:
  FileSystem& fileSystem_;
  std::mutex mutex_;
  std::vector<std::string> paths_;
};
