#pragma once
// The owner and DACL of a file, read and given through its handle: what a
// replaced file passes on to its replacement where they are its own.

#include <windows.h>

#include <string>

// The owner and DACL of the open `file` as a self-relative descriptor, when
// the DACL is the file's own (protected from inheritance, or holding an
// entry not inherited from its folder); empty otherwise, or when they
// cannot be read. A DACL made only of inherited entries is what a new file
// in the same folder gets anyway.
std::string OwnSecurity(HANDLE file);

// Gives the open `file` the DACL of `descriptor` (as OwnSecurity read
// them), and its owner where `withOwner` (another user's owner needs the
// restore privilege). Nothing is changed where the file has them already.
// False, with the system's error, where they could not be given.
bool GiveSecurity(HANDLE file, const std::string& descriptor, bool withOwner);

// A descriptor a file is created with (SECURITY_ATTRIBUTES) so that it
// admits from its creation nobody that the owner and DACL of `descriptor`
// (as OwnSecurity read them) keep out: that DACL, protected from
// inheritance where it was. The owner is left to the system (another
// user's needs the restore privilege) and given later (GiveSecurity).
// Without a descriptor attributes() is null: the file takes what its
// folder gives, as the finished file does. One that cannot be read is not
// usable(), and no file is to be created with it.
class CreationSecurity {
 public:
  explicit CreationSecurity(const std::string& descriptor);
  CreationSecurity(const CreationSecurity&) = delete;
  CreationSecurity& operator=(const CreationSecurity&) = delete;

  bool usable() const { return usable_; }
  SECURITY_ATTRIBUTES* attributes() { return attributes_.lpSecurityDescriptor != nullptr ? &attributes_ : nullptr; }

 private:
  std::string descriptor_;  // The DACL below points into it.
  SECURITY_DESCRIPTOR absolute_{};
  SECURITY_ATTRIBUTES attributes_{};
  bool usable_ = false;
};
