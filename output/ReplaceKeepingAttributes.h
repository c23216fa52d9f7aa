#pragma once
// Putting a finished output in place of a file that stands at its path so
// that the file keeps what the system keeps beside its bytes (Windows: its
// security descriptor, attributes, creation time and named streams), with a
// backup name that makes every failure recoverable: the system's call for
// this (ReplaceFile) leaves, on some failures, the replaced file under
// another name. The calls are drawn behind ReplaceCalls so that tests can
// make each of them fail.

#include <string>

class ReplaceCalls {
 public:
  virtual ~ReplaceCalls() = default;

  // What a replacement did; every outcome but kReplaced leaves the
  // replacement file under its own name.
  enum class Outcome {
    kReplaced,         // `target` holds the replacement; the old file is at `backup`.
    kNoTarget,         // Nothing stood at `target`; nothing changed.
    kNothingChanged,   // Failed; every file kept its name.
    kTargetAtBackup,   // Failed halfway: the old file is at `backup`, nothing at `target`.
  };

  // Puts `replacement` in place of the file at `target`, which keeps its
  // attributes, and moves the old file to `backup`, where nothing stands.
  virtual Outcome Replace(const std::string& target, const std::string& replacement,
                          const std::string& backup) = 0;

  // Renames `from` to `to`, where nothing may stand, on disk when it
  // returns; false when it fails.
  virtual bool Move(const std::string& from, const std::string& to) = 0;

  // Renames `from` onto `to`, replacing whatever stands there, on disk when
  // it returns; false when it fails.
  virtual bool MoveReplacing(const std::string& from, const std::string& to) = 0;

  // Deletes `path`; false when it is still there.
  virtual bool Delete(const std::string& path) = 0;
};

// Puts `replacement` at `target`: the file found there keeps its attributes
// and gets the replacement's bytes, or, where nothing stands there, the
// replacement is moved there. `backup` is a free temporary name beside
// `target`, which the old file takes on the way and leaves again. True
// once `target` holds the replacement. On false, `target` holds what it held
// before, and the replacement is still at its own name for the caller to
// remove; only where even the way back fails does the old file stay at
// `backup`, never deleted.
bool ReplaceKeepingAttributes(ReplaceCalls& calls, const std::string& target, const std::string& replacement,
                              const std::string& backup);
