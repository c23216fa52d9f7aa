#pragma once
// Putting a finished output at its name. In place, the file replaced must
// be the input as it was read: the same file, unchanged. It is looked at
// right before it is replaced and, where the file system exchanges two
// names in one step, once more as the exchange takes it out; a file found
// changed, or another file at the name, goes back, and the output does not
// stay. Whatever the outcome, nothing that is not the run's is left in the
// run folder, unless every move out of it fails, and the result says so.

#include <functional>
#include <string>

#include "system/FileFacts.h"
#include "system/FileSystem.h"
#include "system/Folder.h"

// What putting an output in place did. It cannot be dropped unread: a move
// that failed, or a replaced file found changed, must reach the user.
struct [[nodiscard]] Renamed {
  enum class Outcome {
    kDone,     // The output took its name.
    kFailed,   // Nothing moved: `cause` tells why.
    kChanged,  // In place: the file at the name was no longer the input as
               // it was read; the output did not take its place.
  };
  Outcome outcome = Outcome::kFailed;
  // Where, after kChanged, the file found at the name stays: at its name;
  // where it could not be put back there, at `keptAs` in the same folder, a
  // name no other user could foresee; where no move out succeeded either,
  // at `keptAs` in the run folder (a name no clean-up takes for a temporary
  // file's, where the move to it succeeded). After kDone,
  // kInRunFolder tells a replaced file that could not be removed from the
  // run folder.
  enum class Kept { kAtItsName, kAside, kInRunFolder };
  Kept kept = Kept::kAtItsName;
  std::string keptAs;
  // What kept it from being made, with its cause (the call, the name, the
  // system's error number): after kFailed, Why::kTaken or Why::kRefused
  // tell a name the output could not take, any other a move that failed.
  // After kDone with kInRunFolder, why the replaced file stayed. Done
  // otherwise.
  Result cause = Result::Done();

  bool done() const { return outcome == Outcome::kDone; }
};

// Whether `found`, one look at a name, is the file `input` as it was read:
// a regular file, the same one, of the same length, mode, owner and group,
// its content not changed since, nor (`sinceChanged`) anything else about
// it but what this run's own replacements of its other names changed
// (OnlyOwnNamesChanged). An exchange of names moves a file's change time, so
// a file looked at after one is compared without it.
bool IsAsRead(const Entry& found, const FileFacts& input, bool sinceChanged);

// Moves the finished output `temporary` of the run folder `run` onto `name`
// in `folder`, replacing what stands there. With `input` (in place), only
// while what stands there is that input as it was read (see above).
//
// Where the system holds files against writers (FileSystem::HoldInput;
// `holding`, the hold taken on the input as its output was made, or the
// cause it was not), that hold keeps every writer out from the look to the
// move: the file is looked at through it, and replaced while it is still
// held where the system can, or else let go of at the last moment. A file
// another program has open (for writing, or without sharing it) is waited
// for a while, then left as it is. Where the system has no such holds, the
// names are exchanged and the file taken out is looked at again.
// `letGo` lets go of the output's file, which must not stay open where a
// file may have to be put back in its place once it took the name.
Renamed PutInPlace(FileSystem& fileSystem, const Folder& run, const std::string& temporary, const Folder& folder,
                   const std::string& name, const FileFacts* input, FileSystem::Holding holding,
                   const std::function<void()>& letGo);

// Moves the finished output `temporary` of the run folder `run` to `name`
// in `folder` only where nothing stands there (FileSystem::MoveIfFree), nor
// at any name the folder takes `name` for: where the folder folds names, a
// file that came at such a name since the look must not be replaced under
// the output's name. Where the file system cannot move so, the name is
// looked at once more right before an ordinary move. kFailed with
// Why::kTaken where something stands there.
Renamed PutAtFreeName(FileSystem& fileSystem, const Folder& run, const std::string& temporary, const Folder& folder,
                      const std::string& name);
