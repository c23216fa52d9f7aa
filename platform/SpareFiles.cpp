/*
 * Keeps spare file paths in a mutex-guarded stack: Add pushes, Take pops the latest, and Remove
 * deletes through the file system.
 */
#include "platform/SpareFiles.h"

#include "platform/SignalCleanup.h"

SpareFiles::~SpareFiles() { RemoveAll(); }

void SpareFiles::Add(std::string path) {
  std::lock_guard<std::mutex> lock(mutex_);
  paths_.push_back(std::move(path));
}

std::string SpareFiles::Take() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (paths_.empty()) return {};
  std::string path = std::move(paths_.back());
  paths_.pop_back();
  return path;
}

void SpareFiles::Remove(const std::string& path) {
  fileSystem_.Remove(path);
  ForgetRemoveOnSignal(path);
}

void SpareFiles::RemoveAll() {
  std::vector<std::string> left;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Swapped out under the lock so the removals run without holding it.
    left.swap(paths_);
  }
  for (const std::string& path : left) Remove(path);
}
