#pragma once
// The one object of a kind a run keeps for a folder (the record of its
// temporary files, the record of its exchanges), found by that folder from
// any thread: the code that makes files there reaches it without having it
// handed down.

#include <map>
#include <mutex>

#include "system/Folder.h"

template <typename T>
class FolderRegistry {
 public:
  // Makes `object` the one kept for `folder`, until Remove.
  void Add(const Folder& folder, T* object) {
    const std::lock_guard<std::mutex> lock(lock_);
    objects_[&folder] = object;
  }

  // Forgets the object kept for `folder`.
  void Remove(const Folder& folder) {
    const std::lock_guard<std::mutex> lock(lock_);
    objects_.erase(&folder);
  }

  // The object kept for `folder`; nullptr where none is.
  T* Find(const Folder& folder) const {
    const std::lock_guard<std::mutex> lock(lock_);
    const auto found = objects_.find(&folder);
    return found == objects_.end() ? nullptr : found->second;
  }

 private:
  mutable std::mutex lock_;
  std::map<const Folder*, T*> objects_;
};
