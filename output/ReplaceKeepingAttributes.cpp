#include "output/ReplaceKeepingAttributes.h"

bool ReplaceKeepingAttributes(ReplaceCalls& calls, const std::string& target, const std::string& replacement,
                              const std::string& backup) {
  switch (calls.Replace(target, replacement, backup)) {
    case ReplaceCalls::Outcome::kReplaced:
      // The old bytes are no longer wanted; should they stay, they stay
      // under a temporary name, never converted.
      calls.Delete(backup);
      return true;
    case ReplaceCalls::Outcome::kNoTarget:
      // A new file (or the old one went meanwhile): a plain move, which also
      // replaces a file that has just taken the name, as a rename would.
      return calls.MoveReplacing(replacement, target);
    case ReplaceCalls::Outcome::kNothingChanged:
      return false;
    case ReplaceCalls::Outcome::kTargetAtBackup:
      // The replacement has taken on the old file's attributes already; the
      // last step, its rename, is tried once more. Failing that, the old
      // file goes back to its name.
      if (calls.Move(replacement, target)) {
        calls.Delete(backup);
        return true;
      }
      calls.Move(backup, target);
      return false;
  }
  return false;
}
