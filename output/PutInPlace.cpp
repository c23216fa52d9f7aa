#include "output/PutInPlace.h"

namespace {

// A file held (FileSystem::Hold) until this goes.
struct Held {
  Held(FileSystem& fileSystem, FileSystem::Handle held) : fileSystem(fileSystem), file(held) {}
  ~Held() {
    if (file != FileSystem::kNoFile) fileSystem.Release(file);
  }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  FileSystem& fileSystem;
  const FileSystem::Handle file;
};

Renamed Failed(const std::string& operation, int error) {
  Renamed failed;
  failed.operation = operation;
  failed.error = error;
  return failed;
}

Renamed Outcome(const Result& result) {
  if (!result) return Failed(result.operation(), result.error());
  Renamed done;
  done.outcome = Renamed::Outcome::kDone;
  return done;
}

Renamed Changed(Renamed::Kept kept = Renamed::Kept::kAtItsName, const std::string& keptAs = "") {
  Renamed changed;
  changed.outcome = Renamed::Outcome::kChanged;
  changed.kept = kept;
  changed.keptAs = keptAs;
  return changed;
}

// The exchange took out, into the run folder at `temporary`, something that
// is not the input as it was read, and put the output, `output`, at `name`.
// That something goes back: by a second exchange while the output still
// stands there, by a move where the name is free again. What another put at
// the name meanwhile, and came into the run folder by that second exchange,
// or what finds the name taken once more, goes to a name of its own beside
// it. `output` is null where the output could not be held: a file of the
// same number may then be another's, and whatever came back goes beside the
// name rather than being taken for the output and removed.
Renamed PutBack(FileSystem& fileSystem, const Folder& run, const std::string& temporary, const Folder& folder,
                const std::string& name, const Entry* output) {
  const Result back = fileSystem.Exchange(run, temporary, folder, name);
  if (back) {
    Entry returned;
    if (output != nullptr && fileSystem.LookAt(run, temporary, returned) && returned.SameFile(*output)) {
      return Changed();
    }
  } else if (back.why() == Result::Why::kNothingThere && fileSystem.MoveIfFree(run, temporary, folder, name)) {
    return Changed();
  }
  for (unsigned attempt = 1; attempt <= 100; ++attempt) {
    const std::string aside = name + ".kept" + (attempt > 1 ? std::to_string(attempt) : "");
    const Result moved = fileSystem.MoveIfFree(run, temporary, folder, aside);
    if (moved) return Changed(Renamed::Kept::kAside, aside);
    if (moved.why() != Result::Why::kTaken) break;
  }
  return Changed(Renamed::Kept::kInRunFolder);
}

}  // namespace

bool IsAsRead(const Entry& found, const FileFacts& input, bool sinceChanged) {
  const FileState& was = input.state;
  const FileState& is = found.state;
  return found.isFile && found.device == input.device && found.inode == input.inode && is.size == was.size &&
         is.modified == was.modified && is.modifiedPart == was.modifiedPart && found.mode == input.storedMode &&
         found.owner == input.owner && found.group == input.group &&
         (!sinceChanged || (is.changed == was.changed && is.changedPart == was.changedPart));
}

Renamed PutInPlace(FileSystem& fileSystem, const Folder& run, const std::string& temporary, const Folder& folder,
                   const std::string& name, const FileFacts* input) {
  if (input == nullptr) return Outcome(fileSystem.Rename(run, temporary, folder, name));
  // The output is held while it is moved about: a file removed meanwhile
  // frees its number, and another file could take it and pass for it.
  Entry output;
  if (!fileSystem.LookAt(run, temporary, output)) return Failed("stat", 0);
  const Held held(fileSystem, fileSystem.Hold(run, temporary));
  Entry found;
  if (!fileSystem.LookAt(folder, name, found) || !IsAsRead(found, *input, true)) return Changed();
  const Result exchanged = fileSystem.Exchange(run, temporary, folder, name);
  if (!exchanged) {
    if (exchanged.why() != Result::Why::kUnsupported) return Outcome(exchanged);
    // Without an exchange, the look above was the last one: another user
    // who may write the folder can win the instant before the rename.
    return Outcome(fileSystem.Rename(run, temporary, folder, name));
  }
  Entry taken;
  if (!fileSystem.LookAt(run, temporary, taken) || !IsAsRead(taken, *input, false)) {
    return PutBack(fileSystem, run, temporary, folder, name, held.file != FileSystem::kNoFile ? &output : nullptr);
  }
  // The replaced input is let go of. Should its removal fail (a failing
  // disk), the output is in place all the same, and the replaced file stays
  // in the private run folder, which is then left as it is.
  Renamed done = Outcome(Result::Done());
  const Result removed = fileSystem.Remove(run, temporary);
  if (!removed) {
    done.kept = Renamed::Kept::kInRunFolder;
    done.operation = removed.operation();
    done.error = removed.error();
  }
  return done;
}
