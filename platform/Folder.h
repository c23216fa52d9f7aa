#pragma once
// A folder a run works in, opened once by the text the command line gave.
// While it is held, every step this process takes in it (listing it,
// opening an input, looking at, creating, linking, renaming and removing
// outputs, syncing) goes through that one opened folder and a bare name,
// never through the folder's text again: a folder, or any folder above it,
// swapped for a link meanwhile changes nothing. (Windows: nothing is held;
// its calls take whole paths.)

#include <string>

class HeldFolder {
 public:
  // Opens the folder `directory` names, following links in that text, or
  // takes another hold on it where this process holds it already.
  explicit HeldFolder(const std::string& directory);
  // Lets go of it; the last hold closes it.
  ~HeldFolder();
  HeldFolder(const HeldFolder&) = delete;
  HeldFolder& operator=(const HeldFolder&) = delete;

  // Whether the folder could be opened: it exists, is a folder and may be
  // passed through.
  bool is_open() const { return open_; }

 private:
  std::string key_;
  bool open_ = false;
};
