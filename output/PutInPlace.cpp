#include "output/PutInPlace.h"

#include <chrono>
#include <thread>

#include "output/ExchangeRecord.h"
#include "output/KeptName.h"
#include "output/RunRecord.h"
#include "output/TemporaryName.h"
#include "system/OwnNames.h"
#include "system/Path.h"

namespace {

// Whether `returned` is the output `output` was a look at. The file's
// number alone does not tell: once another removed the output, a file made
// next may take that number. Its owner, group, mode, length and time of
// writing must be the output's too, which only the output's owner (or
// root) could give another file.
bool IsOutput(const Entry& returned, const Entry& output) {
  return returned.isFile && returned.id == output.id && returned.owner == output.owner &&
         returned.group == output.group && returned.mode == output.mode && returned.state.size == output.state.size &&
         returned.state.modified == output.state.modified && returned.state.modifiedPart == output.state.modifiedPart;
}

Renamed Outcome(const Result& result) {
  Renamed outcome;
  if (result) outcome.outcome = Renamed::Outcome::kDone;
  outcome.cause = result;
  return outcome;
}

// How often, and how far apart, a step that found a file busy is tried:
// for a second at most.
constexpr unsigned kBusyTries = 20;
constexpr std::chrono::milliseconds kBusyWait(50);

// A file at `to` that another program holds open for a moment (a virus
// scanner or the search indexer, right after it changed) cannot be
// replaced meanwhile: the rename is tried again for a second at most.
Result RenameWhileBusy(FileSystem& fileSystem, const Folder& run, const std::string& temporary, const Folder& folder,
                       const std::string& name) {
  Result renamed = fileSystem.Rename(run, temporary, folder, name);
  for (unsigned attempt = 1; attempt < kBusyTries && renamed.why() == Result::Why::kBusy; ++attempt) {
    std::this_thread::sleep_for(kBusyWait);
    renamed = fileSystem.Rename(run, temporary, folder, name);
  }
  return renamed;
}

// Whether no other program has the file `name` of `run` open for writing,
// or the system cannot tell; a file another holds so is asked about again
// for a second at most, while that program may write it and let go.
bool NobodyElseHolds(FileSystem& fileSystem, const Folder& run, const std::string& name) {
  Result alone = fileSystem.OpenForWriting(run, name);
  for (unsigned attempt = 1; attempt < kBusyTries && alone.why() == Result::Why::kBusy; ++attempt) {
    std::this_thread::sleep_for(kBusyWait);
    alone = fileSystem.OpenForWriting(run, name);
  }
  return alone.why() != Result::Why::kBusy;
}

Renamed Changed(Renamed::Kept kept = Renamed::Kept::kAtItsName, const std::string& keptAs = "") {
  Renamed changed;
  changed.outcome = Renamed::Outcome::kChanged;
  changed.kept = kept;
  changed.keptAs = keptAs;
  return changed;
}

// A file that could not go back to `name` in `folder` goes from `from` in
// the run folder `run` to a name of its own beside it that no other user
// can foresee (KeptNameBeside), taken only while free: another is tried
// where one is taken. Where none can be given it (a failing disk), it
// takes such a name in the run folder, so that no clean-up removes it as a
// temporary file, and stays there. The outcome tells where it is.
Renamed KeepBeside(FileSystem& fileSystem, const Folder& run, const std::string& from, const Folder& folder,
                   const std::string& name) {
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const std::string kept = KeptNameBeside(name);
    const Renamed moved = PutAtFreeName(fileSystem, run, from, folder, kept);
    if (moved.done()) return Changed(Renamed::Kept::kAside, kept);
    if (moved.cause.why() != Result::Why::kTaken) break;
  }
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const std::string kept = KeptNameBeside(name);
    const Renamed moved = PutAtFreeName(fileSystem, run, from, run, kept);
    if (moved.done()) return Changed(Renamed::Kept::kInRunFolder, kept);
    if (moved.cause.why() != Result::Why::kTaken) break;
  }
  return Changed(Renamed::Kept::kInRunFolder, from);
}

// The exchange took out, into the run folder at `temporary`, something that
// is not the input as it was read, and put the output, `output`, at `name`.
// That something goes back: by a second exchange while the output still
// stands there, by a move where the name is free again. What another put at
// the name meanwhile, and came into the run folder by that second exchange,
// or what finds the name taken once more, goes to a name of its own beside
// it.
Renamed PutBack(FileSystem& fileSystem, const Folder& run, const std::string& temporary, const Folder& folder,
                const std::string& name, const Entry& output) {
  const Result back = fileSystem.Exchange(run, temporary, folder, name);
  if (back) {
    Entry returned;
    if (fileSystem.LookAt(run, temporary, returned) && IsOutput(returned, output)) return Changed();
  } else if (back.why() == Result::Why::kNothingThere && fileSystem.MoveIfFree(run, temporary, folder, name)) {
    return Changed();
  }
  return KeepBeside(fileSystem, run, temporary, folder, name);
}

// Gives the file `name` of `folder` a second name in the run folder `run`,
// named as a temporary file (should the run be killed before it goes, the
// next run's clean-up removes that name alone); "" where none could be
// made (a file system without such names).
std::string AddNameAside(FileSystem& fileSystem, const Folder& folder, const std::string& name, const Folder& run) {
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const std::string path = TemporaryPathBeside(run.PathOf(name), attempt, fileSystem.LongestPath());
    const std::string aside = path.substr(NameStart(path));
    if (!RecordBeforeMaking(run, aside)) break;
    const Result added = fileSystem.AddName(folder, name, run, aside);
    if (added) return aside;
    if (added.why() != Result::Why::kTaken) break;
  }
  return "";
}

// After the move, the replaced file is looked at through its second name
// `aside` in `run`. Still as read (its change time aside, which the second
// name moved), that name goes and the output stays. The input, written to
// in the instant before the move, goes back to `name` in `folder` in the
// output's place, or, where that fails, to a name of its own beside it,
// and the outcome tells where. Anything else found at `aside` (another
// file put there meanwhile, or nothing to be seen) is left as it is.
Renamed LookAside(FileSystem& fileSystem, const Folder& run, const std::string& aside, const Folder& folder,
                  const std::string& name, const FileFacts& input) {
  FileSystem::Holding holding = fileSystem.HoldInput(run, aside);
  for (unsigned attempt = 1; attempt < kBusyTries && holding.result.why() == Result::Why::kBusy; ++attempt) {
    std::this_thread::sleep_for(kBusyWait);
    holding = fileSystem.HoldInput(run, aside);
  }
  Entry found;
  const bool theInput =
      holding.file && holding.file->LookAt(found).done() && found.isFile && found.id == input.id;
  holding.file.reset();
  Renamed done = Outcome(Result::Done());
  if (!theInput) return done;
  if (IsAsRead(found, input, false)) {
    const Result removed = fileSystem.Remove(run, aside);
    (void)removed.done();
    return done;
  }
  if (RenameWhileBusy(fileSystem, run, aside, folder, name)) return Changed();
  return KeepBeside(fileSystem, run, aside, folder, name);
}

// In place, where the system holds files against writers: each try looks
// at the file through a hold (taken again where the last one was let go
// of, or could not be taken) and replaces it only while that hold shows the
// input as it was read. No writer gets in between: the held file is
// replaced as it is held, or, where the system cannot do that, let go of
// just before the move. A try that finds the file busy (another program
// has it open for writing, or without letting it be replaced) lets go of
// it and waits; what is then found changed stays, and so does a file still
// busy after the last try.
Renamed PutOverHeld(FileSystem& fileSystem, const Folder& run, const std::string& temporary, const Folder& folder,
                    const std::string& name, const FileFacts& input, FileSystem::Holding holding,
                    const std::function<void()>& letGo) {
  // What kept the last try from replacing the file: the hold (another
  // program writes it) or the move (another program keeps it from being
  // replaced).
  Result busy = holding.result;
  bool heldByWriter = !holding.file;
  for (unsigned attempt = 0; attempt < kBusyTries; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(kBusyWait);
    if (!holding.file) {
      holding = fileSystem.HoldInput(folder, name);
      if (holding.result.why() == Result::Why::kBusy) {
        busy = holding.result;
        heldByWriter = true;
        continue;
      }
      if (!holding.file) return Changed();
    }
    Entry found;
    if (!holding.file->LookAt(found).done() || !IsAsRead(found, input, true)) return Changed();
    Result renamed = fileSystem.RenameOntoHeld(run, temporary, folder, name);
    if (renamed.why() == Result::Why::kUnsupported) {
      // The instant between letting go and the move is the only one in
      // which a writer may get in. A second name for the held file, made
      // before it, lets it be looked at once more after the move: what a
      // writer did in that instant shows there, and the file is put back.
      const std::string aside = AddNameAside(fileSystem, folder, name, run);
      holding.file.reset();
      renamed = fileSystem.Rename(run, temporary, folder, name);
      if (!aside.empty()) {
        if (renamed.done()) {
          letGo();
          return LookAside(fileSystem, run, aside, folder, name, input);
        }
        const Result removed = fileSystem.Remove(run, aside);
        (void)removed.done();
      }
    }
    holding.file.reset();
    if (renamed.why() != Result::Why::kBusy) return Outcome(renamed);
    busy = renamed;
    heldByWriter = false;
  }
  // Busy to the end: a file another program was writing is left as it is,
  // with the reading message; one it only kept from being replaced fails
  // busy (Renamed::why), which the message above tells as an output that
  // could not take its name.
  if (heldByWriter) return Changed();
  return Outcome(busy);
}

}  // namespace

bool IsAsRead(const Entry& found, const FileFacts& input, bool sinceChanged) {
  const FileState& was = input.state;
  const FileState& is = found.state;
  return found.isFile && found.id == input.id && is.size == was.size &&
         is.modified == was.modified && is.modifiedPart == was.modifiedPart && found.mode == input.storedMode &&
         found.owner == input.owner && found.group == input.group &&
         (!sinceChanged || (is.changed == was.changed && is.changedPart == was.changedPart) ||
          OnlyOwnNamesChanged(input.id, was, is));
}

Renamed PutInPlace(FileSystem& fileSystem, const Folder& run, const std::string& temporary, const Folder& folder,
                   const std::string& name, const FileFacts* input, FileSystem::Holding holding,
                   const std::function<void()>& letGo) {
  if (input == nullptr) return Outcome(RenameWhileBusy(fileSystem, run, temporary, folder, name));
  if (holding.result.why() != Result::Why::kUnsupported) {
    return PutOverHeld(fileSystem, run, temporary, folder, name, *input, std::move(holding), letGo);
  }
  // The output as it is before it leaves the run folder, should it have to
  // be told from another file that comes back in its place.
  Entry output;
  const Result outputSeen = fileSystem.LookAt(run, temporary, output);
  if (!outputSeen) return Outcome(outputSeen);
  // Nothing at the name is a change; a look that fails is a failure, with
  // its cause, and no change is claimed.
  Entry found;
  const Result looked = fileSystem.LookAt(folder, name, found);
  if (!looked && looked.why() != Result::Why::kNothingThere) return Outcome(looked);
  if (!looked || !IsAsRead(found, *input, true)) return Changed();
  // The input's other names, should it have any, see its change time move
  // as this one is taken from it, and its count of links as it is removed.
  if (input->state.links > 1) NoteOwnNameTaken(input->id);
  // Should the run be killed before the input taken out is looked at, the
  // record tells the run that next cleans the run folder up which file it
  // is and how it was read: an edit that came meanwhile goes back beside
  // its name then, never with the folder.
  const Result noted = NoteBeforeExchanging(
      run, Exchanging{temporary, name, input->id, input->state.size, input->state.modified, input->state.modifiedPart});
  if (!noted) return Outcome(noted);
  const Result exchanged = fileSystem.Exchange(run, temporary, folder, name);
  if (!exchanged) {
    if (exchanged.why() != Result::Why::kUnsupported) return Outcome(exchanged);
    NoteExchangesRefused(run);
    // Without an exchange, the look above was the last one: another user
    // who may write the folder can win the instant before the rename.
    return Outcome(RenameWhileBusy(fileSystem, run, temporary, folder, name));
  }
  // A program that opened the input before the exchange may write into it
  // still, through its descriptor: the replaced file is let go of only
  // once no other program has it open for writing (then nobody can write
  // into it any more: it has no name but in the run's private folder), after
  // a while waited for that at most, and else goes back, where such a write
  // lands.
  // Where that cannot be told (FUSE, network file systems), the look below
  // is the last. A file with other names (hard links) is not lost with
  // this one, whoever writes into it, and is not asked about: the run may
  // be reading it under another name.
  if (input->state.links <= 1 && !NobodyElseHolds(fileSystem, run, temporary)) {
    return PutBack(fileSystem, run, temporary, folder, name, output);
  }
  Entry taken;
  if (!fileSystem.LookAt(run, temporary, taken) || !IsAsRead(taken, *input, false)) {
    return PutBack(fileSystem, run, temporary, folder, name, output);
  }
  // The replaced input is let go of. Should its removal fail (a failing
  // disk), the output is in place all the same, and the replaced file stays
  // in the private run folder, which is then left as it is.
  Renamed done = Outcome(Result::Done());
  const Result removed = fileSystem.Remove(run, temporary);
  if (!removed) {
    done.kept = Renamed::Kept::kInRunFolder;
    done.cause = removed;
  }
  return done;
}

Renamed PutAtFreeName(FileSystem& fileSystem, const Folder& run, const std::string& temporary, const Folder& folder,
                      const std::string& name) {
  const Result moved = fileSystem.MoveIfFree(run, temporary, folder, name);
  if (moved.why() != Result::Why::kUnsupported) return Outcome(moved);
  // The last look: another user who may write the folder can win the
  // instant before the move, as without an exchange in place.
  FileSystem::Target found;
  const Result looked = fileSystem.LookAtTarget(folder, name, found);
  if (!looked) return Outcome(looked);
  if (found.standing != FileSystem::Standing::kNothing) {
    return Outcome(Result::Failed("look", name, -1, Result::Why::kTaken));
  }
  return Outcome(RenameWhileBusy(fileSystem, run, temporary, folder, name));
}
