#pragma once
// The file operations by which outputs reach the disk. They are drawn behind
// this small interface so that tests can stand in for the system: record
// what would survive a power cut at any moment, or make a call fail.
//
// Durability is asked for explicitly: a written and finished file is on disk
// only after SyncAll over its run folder, and a rename or a link only after
// SyncDirectory (or a later SyncAll).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/FileFacts.h"
#include "platform/Folder.h"
#include "platform/Result.h"

// What an output is given once its bytes are complete (FileSystem::Finish).
// Decided by one look at the output's name before anything is written.
struct OutputAttributes {
  bool ownerKept = false;  // Give the file `owner` and `group`: those of the file it replaces.
  uint32_t owner = 0;
  uint32_t group = 0;
  // Permission bits (0777 at most: never set-user-ID, set-group-ID or sticky).
  uint32_t mode = 0600;
  // Extended attributes, name and value: the POSIX access ACL (the only one
  // that is removed where it is not listed) and the user attributes.
  std::vector<std::pair<std::string, std::string>> extended;
  // The permission bits to give instead where the file system cannot carry
  // the ACL listed in `extended`: those that let in nobody it keeps out.
  uint32_t modeWithoutAcl = 0600;
  // Whether the folder the file is made in may have given it an ACL of its
  // own (a default ACL), which is then removed where none is listed.
  bool aclInherited = true;
};

// What one look at a folder entry, or at an opened folder, found, without
// following a symbolic link (FileSystem::LookAt, FileSystem::Look).
struct Entry {
  bool isFolder = false;
  bool isFile = false;  // A regular file.
  // Whether the user this process runs as owns it (Linux; false elsewhere).
  bool runners = false;
  // Permission bits, set-user-ID, set-group-ID and sticky bits included.
  uint32_t mode = 0;
  uint64_t links = 0;
  // Which file it is: the file system and the file's number in it.
  uint64_t device = 0;
  uint64_t inode = 0;
  // Its owner and group (Linux), and its length and times of change.
  uint32_t owner = 0;
  uint32_t group = 0;
  FileState state;

  bool SameFile(const Entry& other) const { return device == other.device && inode == other.inode; }
};

// Every call takes an opened folder (platform/Folder.h) and a bare name:
// the folders were opened once, by the run, and no call looks a folder up
// by its text again.
class FileSystem {
 public:
  using Handle = intptr_t;
  static constexpr Handle kNoFile = -1;

  virtual ~FileSystem() = default;

  // The longest path this system's file calls take (Windows: 259 characters).
  virtual size_t LongestPath() const = 0;

  // What stands at the name an output is to take: nothing, a regular file,
  // or anything else (a symbolic link, a FIFO, ...).
  enum class Standing { kNothing, kFile, kOther };

  // What one look at an output's name found.
  struct Target {
    Standing standing = Standing::kNothing;
    // A regular file's owner, group, permission bits, ACL and user
    // attributes, as read from it; for anything else none. aclInherited
    // tells, in both cases, whether a file made for the output may inherit
    // an ACL.
    OutputAttributes attributes;
    // Whether the regular file found is the input itself (in place).
    bool isInput = false;
    // The regular file found, held open (where the system can) so that the
    // file system frees it only when Release lets go of it, not while the
    // output that replaces it is put in place; kNoFile when not held.
    Handle held = kNoFile;
  };

  // Looks once, without following a symbolic link, at what stands at `name`
  // in `folder`, and fills `found` with what it found (the attributes the
  // output is to take are chosen from those and the opened input's,
  // `input`). Whether a new file may take its place: not where a directory
  // stands (a symbolic link is replaced wherever it leads), nor (Windows) a
  // read-only file or one that another program holds open, nor a name that
  // cannot name a file at all.
  [[nodiscard]] virtual bool MayReplace(const Folder& folder, const std::string& name, const FileFacts& input, Target& found) = 0;

  // Creates `name` in `folder` exclusively, for writing, readable by its
  // owner alone. Returns kNoFile when it cannot; `exists` then tells whether
  // another file of that name was in the way.
  [[nodiscard]] virtual Handle CreateNew(const Folder& folder, const std::string& name, bool& exists) = 0;

  // Creates a file without a name in `folder`, for writing, readable by its
  // owner alone; Link names it once it is on disk. Until then no other
  // program sees it, and it vanishes without a trace if the process ends
  // first; creating it spares the folder a change. kNoFile where the system
  // or the file system has no such files, or too many of them are open
  // (each stays open until it is linked): a named file serves then.
  [[nodiscard]] virtual Handle CreateUnnamed(const Folder& folder) = 0;

  // Appends `bytes` to `file`; false on any failure.
  [[nodiscard]] virtual bool Write(Handle file, std::string_view bytes) = 0;

  // Appends `count` zero bytes to `file`: where the system can, as a hole
  // that takes no disk (Linux); by default written like any bytes.
  [[nodiscard]] virtual bool WriteZeros(Handle file, uint64_t count);

  // Starts `size` bytes at `from` of `file`, just written, on their way to
  // the disk without waiting for them: a hint, on this file alone (Linux);
  // nothing by default.
  virtual void WriteOut(Handle file, uint64_t from, uint64_t size);

  // Lets `size` bytes at `from` of `file`, written out by then, leave the
  // page cache: a hint; a page not yet written out stays (Linux). Nothing by
  // default.
  virtual void DropCached(Handle file, uint64_t from, uint64_t size);

  // Whether WriteOut and DropCached do anything here.
  virtual bool TakesWriteOutHints() const { return false; }

  // Readies the written `file` to take its name: gives it `attributes`
  // (where the file system keeps them), and puts it on disk by itself where
  // the file system's SyncAll would not (Windows, and Linux file systems not
  // known to honour syncfs, such as FUSE and network file systems).
  [[nodiscard]] virtual bool Finish(Handle file, const OutputAttributes& attributes) = 0;

  // Closes `file`; false when closing reports a failure to write it.
  [[nodiscard]] virtual bool Close(Handle file) = 0;

  // Closes a file that will be removed, or an unnamed one never linked.
  virtual void Abandon(Handle file) = 0;

  // Lets go of a file that MayReplace held.
  virtual void Release(Handle held) = 0;

  // Whether a run keeps its temporary files in a private folder of its own
  // inside the output folder (Linux, where other users may reach the output
  // folder), made with the calls below (output/RunFolder.h); elsewhere
  // (Windows) they go into the output folder itself.
  virtual bool PrivateRunFolders() const = 0;

  // What a listing tells of an entry: a folder, a regular file, anything
  // else (a link, a FIFO, ...), or nothing (a look at it would tell).
  enum class Listed { kFolder, kFile, kOther, kUnknown };

  // Calls `visit(name, listed)` for each entry of `folder` but "." and "..".
  // False where the folder cannot be listed.
  [[nodiscard]] virtual bool List(const Folder& folder, const std::function<void(std::string_view, Listed)>& visit) = 0;

  // Looks once at `name` in `folder` without following it. False where
  // nothing can be seen there.
  [[nodiscard]] virtual bool LookAt(const Folder& folder, const std::string& name, Entry& found) = 0;

  // Looks at the opened `folder` itself.
  [[nodiscard]] virtual bool Look(const Folder& folder, Entry& found) = 0;

  // Looks at `file`, made by CreateNew, through its handle: what it shows
  // is that file's, whatever has happened to its name since. False where
  // the system tells nothing of it (by default).
  virtual bool LookAtFile(Handle file, Entry& found);

  // Opens the folder `name` of `within` without following a link at that
  // name; nullptr where it cannot.
  virtual std::unique_ptr<Folder> OpenFolder(const Folder& within, const std::string& name) = 0;

  // Makes the folder `name` in `within`, that this user alone may enter.
  enum class Made { kMade, kTaken, kFailed };
  [[nodiscard]] virtual Made MakeFolder(const Folder& within, const std::string& name) = 0;

  // Takes the opened `folder`'s lock for as long as it stays open, where no
  // other holds it; false where another does, or it cannot be taken.
  [[nodiscard]] virtual bool TryLock(const Folder& folder) = 0;

  // Makes the opened `folder` private to its owner: no permission bit for
  // others, no set-group-ID bit, no ACL (where the file system keeps
  // either). False where that fails.
  [[nodiscard]] virtual bool MakePrivate(const Folder& folder) = 0;

  // Removes the empty folder `name` of `within`; false where it is not
  // empty or cannot be removed.
  virtual Result RemoveFolder(const Folder& within, const std::string& name) = 0;

  // Removes the file `name` of `folder` only where this system can prove
  // it a temporary file that an ended run left: Linux, a regular file of
  // this user with no other link (in a run folder whose lock was taken);
  // Windows, a file no process holds open (a running run holds each of its
  // temporary files open so that it cannot be removed).
  virtual Result RemoveLeftover(const Folder& folder, const std::string& name) = 0;

  // Makes everything written so far in the file system that holds the run
  // folder `run` (output/RunFolder.h) durable: the contents of finished
  // files and the folder entries. Reports a failure to write back any file
  // written since `run` was opened.
  [[nodiscard]] virtual bool SyncAll(const Folder& run) = 0;

  // Renames `from` in `fromFolder` onto `to` in `toFolder`, replacing what
  // stands there (a symbolic link at `to` is replaced, not followed).
  virtual Result Rename(const Folder& fromFolder, const std::string& from, const Folder& toFolder,
                        const std::string& to) = 0;

  // Exchanges the entries `a` of `aFolder` and `b` of `bFolder` in one step,
  // whatever they are; Why::kUnsupported where the file system (or the
  // system) cannot, Why::kNothingThere where either name is free.
  virtual Result Exchange(const Folder& aFolder, const std::string& a, const Folder& bFolder,
                          const std::string& b) = 0;

  // Renames `from` in `fromFolder` to `to` in `toFolder` only where nothing
  // stands at `to`: Why::kTaken where something does.
  virtual Result MoveIfFree(const Folder& fromFolder, const std::string& from, const Folder& toFolder,
                            const std::string& to) = 0;

  // Gives the unnamed `file` the name `name` in `folder`, where nothing may
  // stand. False when something stands there or the link fails; the file
  // stays unnamed.
  virtual Result Link(Handle file, const Folder& folder, const std::string& name) = 0;

  // Makes the entries of the output folder that the run folder `run` was
  // made in (or `run` itself, where it is the output folder) durable: the
  // renames and links in it.
  [[nodiscard]] virtual bool SyncDirectory(const Folder& run) = 0;

  // Removes the file `name` of `folder`; true when it is gone.
  virtual Result Remove(const Folder& folder, const std::string& name) = 0;

  // The permission bits a new file of this process loses (the umask; 0
  // where the system keeps no permission bits).
  virtual uint32_t CreationMask() = 0;
};

// The system's own file system.
FileSystem& SystemFileSystem();

// The file system outputs go through: the system's, unless a test installed
// another.
FileSystem& CurrentFileSystem();

// Installs `fileSystem` (nullptr: the system's) and returns the one that was
// installed before (nullptr for the system's).
FileSystem* SetFileSystem(FileSystem* fileSystem);
