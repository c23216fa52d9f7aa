#pragma once
// The file operations by which outputs reach the disk. They are drawn behind
// this small interface so that tests can stand in for the system: record
// what would survive a power cut at any moment, or make a call fail.
//
// Durability is asked for explicitly: a written and finished file is on disk
// only after SyncAll over its run folder, and a rename or a link only after
// SyncFolder of its folder (or a later SyncAll; output/FolderSync.h).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "system/FileFacts.h"
#include "system/Folder.h"
#include "system/InputFile.h"
#include "system/OutputFile.h"
#include "system/Result.h"

// A file that stood at an output's name, held open so that the file system
// frees it only when this object ends, not while the output that replaces
// it is put in place (FileSystem::Target::held).
class HeldFile {
 public:
  virtual ~HeldFile() = default;
};

// An input held open so that no other program may write it, nor open it
// for writing, until this object ends (Windows: a share mode that lets
// others read and delete it, nothing else). A program that tries meanwhile
// is refused, as by any file in use.
class HeldInput {
 public:
  virtual ~HeldInput() = default;

  // Looks at the held file through the hold, never by its name: which file
  // it is, its length, times and attributes (Entry::mode). Fails where the
  // system cannot tell them.
  virtual Result LookAt(Entry& found) = 0;
};

// Every call takes an opened folder (system/Folder.h) and a bare name:
// the folders were opened once, by the run, and no call looks a folder up
// by its text again. The system reports facts and makes single changes;
// what to do with them is decided above it, the same for every system.
// A file opened to be removed as a leftover of a run that ended
// (FileSystem::OpenLeftover): looked at, then removed, or let go of as it
// was. output/Leftover.h decides what proves it a leftover.
class LeftoverFile {
 public:
  virtual ~LeftoverFile() = default;

  // Looks at the file without following a link: through the open file
  // where the system holds one (Windows), by its name in the folder
  // otherwise (Linux).
  virtual Result LookAt(Entry& found) = 0;

  // Whether its opening proved that no process has the file open (Windows:
  // it was opened sharing nothing); false where the system cannot tell.
  virtual bool HeldByNoOther() const = 0;

  // Removes the file (Windows: through the open file, as it is let go of).
  virtual Result Remove() = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // The longest path this system's file calls take (Windows: 259 characters).
  virtual size_t LongestPath() const = 0;

  // The permission bits a new file of this process loses (the umask; 0
  // where the system keeps no permission bits).
  virtual uint32_t CreationMask() = 0;

  // Whether a run keeps its temporary files in a private folder of its own
  // inside the output folder (Linux, where other users may reach the output
  // folder), made with the calls below (output/RunFolder.h); elsewhere
  // (Windows) they go into the output folder itself.
  virtual bool PrivateRunFolders() const = 0;

  // Whether OutputFile::WriteOut and OutputFile::DropCached do anything here.
  virtual bool TakesWriteOutHints() const = 0;

  // How many files this process may have open at once: its soft limit, and
  // the hard limit it may raise that to (RaiseOpenFiles). Both 0 where the
  // system tells none.
  struct OpenFileLimit {
    uint64_t soft = 0;
    uint64_t hard = 0;
  };
  virtual OpenFileLimit OpenFiles() = 0;

  // Raises this process's soft limit on open files to `soft`, no further
  // than the hard limit; Why::kUnsupported where the system has no such
  // limit.
  virtual Result RaiseOpenFiles(uint64_t soft) = 0;

  // Whether a file created without a name can be linked whatever the
  // process's privileges (Linux: through /proc).
  virtual bool LinksUnnamedFiles() = 0;

  // What stands at the name an output is to take.
  enum class Standing { kNothing, kFile, kFolder, kOther };

  // What one look at an output's name found.
  struct Target {
    Standing standing = Standing::kNothing;
    // A file this process may not replace: read-only (Windows).
    bool readOnly = false;
    // A file another program has open without letting it be replaced
    // (Windows): what the look tells of it was seen through a share of
    // that program's.
    bool inUse = false;
    // Which file stands there (Linux; Windows: the volume's serial number
    // and the file's index).
    FileId id;
    // Whether what stands there is stored under the name looked at itself,
    // or was reached through another of its names (its 8.3 short name, the
    // name in another letter case), where the system tells (Windows, from
    // the opened file); kUntold where it cannot (Linux).
    enum class Named { kUntold, kItself, kOtherwise };
    Named named = Named::kUntold;
    // A regular file's owner, group, permission bits, ACL and user
    // attributes, as read from it; for anything else none. aclInherited
    // tells, in both cases, whether a file made for the output may inherit
    // an ACL.
    OutputAttributes attributes;
    // The regular file found, held open where the system can (the run lets
    // go of it at once where it may hold no more files); empty when not
    // held.
    std::unique_ptr<HeldFile> held;
  };

  // Looks once, without following a symbolic link, at what stands at `name`
  // in `folder`, and fills `found` with what it found. Fails (Why::kOther)
  // where the name cannot be looked at: it cannot name a file, the folder
  // may not be searched, no descriptor is left, or (Windows) another
  // program holds the file open without sharing even a look at it. A file
  // another program holds open without letting it be deleted is looked at
  // all the same, and reported `inUse`.
  virtual Result LookAtTarget(const Folder& folder, const std::string& name, Target& found) = 0;

  // Whether `folder` takes names that differ in letter case for one (FAT,
  // exFAT, NTFS, shares, a Linux folder marked casefold; Windows but in a
  // folder marked case-sensitive), and so may reach a file stored under
  // another name than the one looked at; true where the system cannot tell
  // (a FUSE file system). Learned from the system's own word on the folder.
  // (Windows keeps 8.3 short names in every folder: TellsNamesFound.)
  virtual bool FoldsNames(const Folder& folder) = 0;

  // Whether LookAtTarget tells whether a file found is stored under the
  // name looked at (Target::named).
  virtual bool TellsNamesFound() const = 0;

  // What CreateNew gives: the file, or the cause it could not be created
  // (Why::kTaken where another file of that name was in the way).
  struct Created {
    std::unique_ptr<OutputFile> file;
    Result result = Result::Done();
  };

  // Creates `name` in `folder` exclusively, for writing, readable by its
  // owner alone.
  virtual Created CreateNew(const Folder& folder, const std::string& name) = 0;

  // CreateNew, with the security descriptor `security` (the form of
  // kSecurityEntry) that output/SecurityAtCreation.h chose for it, letting
  // no other program read it while it is written. Windows: created with
  // the DACL of `security` (protected from inheritance where it was; the
  // owner is left to the system), or, where `security` is empty, with what
  // its folder gives. Elsewhere as CreateNew: readable by its owner alone.
  virtual Created CreateFor(const Folder& folder, const std::string& name, const std::string& security) = 0;

  // Creates a file without a name in `folder`, for writing, readable by its
  // owner alone; OutputFile::Link names it once it is on disk. Until then no
  // other program sees it, and it vanishes without a trace if the process
  // ends first; creating it spares the folder a change. nullptr where the
  // system or the file system has no such files: a named file serves then.
  // Each stays open until it is linked: the run asks for one only while it
  // may hold another file open.
  virtual std::unique_ptr<OutputFile> CreateUnnamed(const Folder& folder) = 0;

  // What a listing tells of an entry: a folder, a regular file, anything
  // else (a link, a FIFO, ...), or nothing (a look at it would tell).
  enum class Listed { kFolder, kFile, kOther, kUnknown };

  // Calls `visit(name, listed)` for each entry of `folder` but "." and "..".
  // False where the folder cannot be listed to its end.
  [[nodiscard]] virtual bool List(const Folder& folder, const std::function<void(std::string_view, Listed)>& visit) = 0;

  // Looks once at `name` in `folder` without following it. Why::kNothingThere
  // where nothing stands there; any other failure keeps its cause.
  virtual Result LookAt(const Folder& folder, const std::string& name, Entry& found) = 0;

  // Looks at the opened `folder` itself.
  [[nodiscard]] virtual bool LookAtFolder(const Folder& folder, Entry& found) = 0;

  // Opens the folder `name` of `within` without following a link at that
  // name; nullptr where it cannot.
  virtual std::unique_ptr<Folder> OpenFolder(const Folder& within, const std::string& name) = 0;

  // Makes the folder `name` in `within`, that this user alone may enter.
  enum class Made { kMade, kTaken, kFailed };
  [[nodiscard]] virtual Made MakeFolder(const Folder& within, const std::string& name) = 0;

  // Takes the opened `folder`'s lock for as long as it stays open, where no
  // other holds it; false where another does, or it cannot be taken.
  [[nodiscard]] virtual bool TryLock(const Folder& folder) = 0;

  // --- Single acts on an opened folder, for making a run folder private
  // (output/PrivateFolder.h decides what their results amount to). A file
  // system that keeps no such attribute refuses (Why::kUnsupported), as
  // does one that refuses this process (Why::kRefused). ---

  // Gives the opened `folder` the permission bits `mode` (set-user-ID,
  // set-group-ID and sticky bits included: those not in `mode` go).
  virtual Result SetFolderMode(const Folder& folder, uint32_t mode) = 0;

  // Removes the extended attribute `name` (an ACL) of the opened `folder`;
  // done where it has none.
  virtual Result RemoveFolderExtended(const Folder& folder, const std::string& name) = 0;

  // --- End of the folder acts. ---

  // Removes the empty folder `name` of `within`; a failure where it is not
  // empty or cannot be removed.
  virtual Result RemoveFolder(const Folder& within, const std::string& name) = 0;

  // --- The acts by which an ended run's temporary file is removed
  // (output/Leftover.h decides what proves it one). ---

  // What OpenLeftover gives: the file, or the cause it could not be opened.
  struct Leftover {
    std::unique_ptr<LeftoverFile> file;
    Result result = Result::Done();
  };

  // Opens the file `name` of `folder`, without following a link, to be
  // looked at and removed: Linux, by its name (the run folder it is in
  // admits this user alone); Windows, for deleting and sharing nothing, so
  // that the opening fails (a sharing violation, Why::kBusy) where any
  // process has it open: a running run holds each of its temporary files
  // open. Why::kNothingThere where nothing stands there.
  virtual Leftover OpenLeftover(const Folder& folder, const std::string& name) = 0;

  // --- End of the leftover acts. ---

  // Whether SyncAll over the run folder `run` makes every finished file in
  // it durable (Linux file systems known to honour syncfs). Where it does
  // not, each file is synced by itself (OutputFile::Sync).
  [[nodiscard]] virtual bool SyncAllReachesFiles(const Folder& run) = 0;

  // Makes everything written so far in the file system that holds the run
  // folder `run` (output/RunFolder.h) durable: the contents of finished
  // files and the folder entries. Reports a failure to write back any file
  // written since `run` was opened. Only where SyncAllReachesFiles.
  [[nodiscard]] virtual bool SyncAll(const Folder& run) = 0;

  // What HoldInput gives: the hold, or the cause it could not be taken.
  struct Holding {
    std::unique_ptr<HeldInput> file;
    Result result = Result::Done();
  };

  // Holds the file `name` of `folder` (HeldInput) for an in-place
  // replacement. Why::kBusy where another program has it open for writing,
  // or without sharing it (a hold would wait on that program's edit);
  // Why::kUnsupported where the system has no such holds (Linux: an
  // in-place replacement exchanges the names and looks again instead).
  virtual Holding HoldInput(const Folder& folder, const std::string& name) = 0;

  // Renames `from` in `fromFolder` onto `to` in `toFolder` while the file
  // at `to` stays held (HoldInput), replacing it: the held file loses its
  // name and is freed as its hold ends. Why::kUnsupported where the system
  // or the file system cannot replace a held file (Windows before 10, FAT
  // and exFAT, network shares, wine): the hold must be let go of first, and
  // Rename moves. Why::kBusy as for Rename.
  virtual Result RenameOntoHeld(const Folder& fromFolder, const std::string& from, const Folder& toFolder,
                                const std::string& to) = 0;

  // Gives the file `name` of `folder` a second name, `to` in `toFolder` (a
  // hard link), without following a link at `name`. Why::kTaken where `to`
  // is taken, Why::kUnsupported where the file system has no such names
  // (FAT, exFAT).
  virtual Result AddName(const Folder& folder, const std::string& name, const Folder& toFolder,
                         const std::string& to) = 0;

  // Renames `from` in `fromFolder` onto `to` in `toFolder`, replacing what
  // stands there (a symbolic link at `to` is replaced, not followed).
  // Why::kBusy where another program holds the file at `to` open for a
  // moment (Windows), which a later try may not find; Why::kRefused where
  // the file system will not give the name `to` (it cannot hold it, or
  // lets no one take it).
  virtual Result Rename(const Folder& fromFolder, const std::string& from, const Folder& toFolder,
                        const std::string& to) = 0;

  // Exchanges the entries `a` of `aFolder` and `b` of `bFolder` in one step,
  // whatever they are; Why::kUnsupported where the file system (or the
  // system) cannot, Why::kNothingThere where either name is free.
  virtual Result Exchange(const Folder& aFolder, const std::string& a, const Folder& bFolder,
                          const std::string& b) = 0;

  // Renames `from` in `fromFolder` to `to` in `toFolder` only where nothing
  // stands at `to` (nor at any name the file system takes `to` for):
  // Why::kTaken where something does; Why::kUnsupported where the file
  // system cannot rename so; Why::kRefused as for Rename.
  virtual Result MoveIfFree(const Folder& fromFolder, const std::string& from, const Folder& toFolder,
                            const std::string& to) = 0;

  // Makes the entries of the opened `folder` durable: the renames and
  // links in it (output/FolderSync.h decides what follows a failure).
  // Why::kUnsupported where the file system cannot sync a folder at all;
  // Why::kRefused where the folder was opened only to be passed through,
  // not read (the process may write into it, not list it), and cannot be
  // synced by itself.
  virtual Result SyncFolder(const Folder& folder) = 0;

  // Removes the file `name` of `folder`; done where it is gone.
  virtual Result Remove(const Folder& folder, const std::string& name) = 0;

  // Whether any other program has the regular file `name` of `folder` open
  // for writing at this instant (Linux: a read lease on it is granted only
  // where none has, and let go of at once): Why::kBusy where one has, done
  // where none has. Why::kUnsupported where the system or the file system cannot tell
  // (FUSE and network file systems may not; Windows holds inputs instead,
  // HoldInput).
  virtual Result OpenForWriting(const Folder& folder, const std::string& name) = 0;

  // Reading: the folders on the command line and the inputs in them.

  // What OpenFolderByText gives: the folder, not open where it could not be
  // opened, and the cause then.
  struct OpenedFolder {
    Folder folder;
    Result result = Result::Done();
  };

  // Opens the folder `text` names ("" the root folder): the one look-up of a
  // folder by its text, when a run starts; every later step goes through
  // the folder opened. Only links in that text that are the runner's or
  // root's are followed (Linux; another user's link leaves the folder
  // unopened). Windows holds the folder against renaming, moving and
  // removing for as long as it stays open, and does not open one it cannot
  // hold so. Why::kNotAFile where `text` names something that is no
  // folder.
  virtual OpenedFolder OpenFolderByText(const std::string& text) = 0;

  // What OpenInput gives: the input, or the cause it could not be opened.
  struct OpenedInput {
    std::unique_ptr<InputFile> file;
    Result result = Result::Done();
  };

  // Opens the file `name` of `folder` for reading. Only a regular file
  // opens (Why::kNotAFile for a folder, FIFO, socket or device), and
  // opening never blocks. A symbolic link is followed only where every link
  // on the way to the file belongs to the user the process runs as, or to
  // the system (Linux): another user's link leads nowhere (EACCES). On
  // Windows a file that another program holds open without sharing it does
  // not open either; an opened input lets other programs read, write and
  // delete it.
  virtual OpenedInput OpenInput(const Folder& folder, const std::string& name) = 0;
};

// The system's own file system. The program hands it to the run
// (CKorvaneApp); nothing below looks it up.
FileSystem& SystemFileSystem();
