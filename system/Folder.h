#pragma once
// A folder a run works in, opened once, and then used by bare names: every
// step in it (listing it, opening an input, looking at, creating, linking,
// renaming and removing outputs, syncing) takes this object and a name,
// never the folder's text again. It goes on being the same folder if it is
// moved; a folder, or any folder above it, swapped for a link meanwhile
// changes nothing. (Windows holds the folder open so that no program can
// rename, move or remove it while the run goes on, and its text and the
// name make the path of each call.)

#include <cstdint>
#include <string>

class Folder {
 public:
  // Takes over `handle`, the folder `text` names, opened by the file system
  // (FileSystem::OpenFolderByText: the one look-up of a folder by its text),
  // on the file system `device` (see device()). A handle of -1 makes a
  // folder that is not open: the folder `text` could not be opened.
  Folder(intptr_t handle, std::string text, uint64_t device);
  ~Folder();
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  // The handle goes with the folder; the folder moved from is not open. A
  // folder opened in this one keeps pointing at it: move a folder only
  // before anything is opened in it.
  Folder(Folder&& other) noexcept;
  Folder& operator=(Folder&&) = delete;

  // Whether the folder could be opened: it exists, is a folder and may be
  // passed through.
  bool is_open() const { return open_; }

  // The text the folder was opened by: for messages, and (Windows) to make
  // the paths of its calls.
  const std::string& text() const { return text_; }

  // The path of `name` in this folder, as messages show it.
  std::string PathOf(const std::string& name) const;

  // Takes over `handle`, the folder `name` of `within`, opened by the file
  // system (FileSystem::OpenFolder), on the file system `device`. `within`
  // stays while this one lives.
  Folder(intptr_t handle, const Folder& within, const std::string& name, uint64_t device);

  // The system's handle of the opened folder: a descriptor (Linux); -1
  // where none is held.
  intptr_t handle() const { return handle_; }

  // The folder this one was opened in, for a folder opened by its name
  // there (a run's private folder); nullptr for one opened by its text.
  const Folder* within() const { return within_; }

  // Which file system the folder is on, learned once as it was opened: its
  // device number (Linux), the serial number of its volume (Windows; every
  // file found in it by name is on that volume). 0 where none is known.
  uint64_t device() const { return device_; }

 private:
  intptr_t handle_ = -1;
  bool open_ = false;
  std::string text_;
  const Folder* within_ = nullptr;
  uint64_t device_ = 0;
};
