#pragma once
// The file operations by which outputs reach the disk. They are drawn behind
// this small interface so that tests can stand in for the system: record
// what would survive a power cut at any moment, or make a call fail.
//
// Durability is asked for explicitly: a written and finished file is on disk
// only after SyncAll over its directory, and a rename, a link or an exchange
// only after SyncDirectory (or a later SyncAll).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class FileSystem {
 public:
  using Handle = intptr_t;
  static constexpr Handle kNoFile = -1;

  virtual ~FileSystem() = default;

  // The longest path this system's file calls take (Windows: 259 characters).
  virtual size_t LongestPath() const = 0;

  // What stands at the path an output is to take: nothing, a regular file
  // under its only name (one that Exchange may swap out), or anything else.
  enum class Standing { kNothing, kFile, kOther };

  // Whether a new file may take the place of whatever stands at `target`:
  // not where a directory stands, nor (Windows) a read-only file or one that
  // another program holds open, nor a path that cannot name a file at all.
  // `standing` tells what stands there.
  virtual bool MayReplace(const std::string& target, Standing& standing) = 0;

  // Creates `path` exclusively, for writing. Returns kNoFile when it cannot;
  // `exists` then tells whether another file of that name was in the way.
  virtual Handle CreateNew(const std::string& path, bool& exists) = 0;

  // Creates a file without a name in `directory`, for writing; Link names it
  // once it is on disk. Until then no other program sees it, and it vanishes
  // without a trace if the process ends first; creating it spares the
  // directory a change. kNoFile where the system or the file system has no
  // such files, or too many of them are open (each stays open until it is
  // linked): a named file serves then.
  virtual Handle CreateUnnamed(const std::string& directory) = 0;

  // Opens the file at `path`, one that Exchange swapped out of an output's
  // place and that is on disk under `path` since, to be written over from its
  // start as the new file for `target`. Reusing its blocks spares the disk
  // freeing them and allocating new ones. Only a file that nobody could tell
  // from a new one once written over is reused: no other name, no other
  // program holding it open, no extended attributes or inode flags, the
  // owner and group of `target`. Returns kNoFile for any other, or where the
  // system cannot tell (Windows); the file is untouched then.
  virtual Handle Reuse(const std::string& path, const std::string& target) = 0;

  // Appends `bytes` to `file`; false on any failure.
  virtual bool Write(Handle file, std::string_view bytes) = 0;

  // Cuts `file` to its first `length` bytes: a reused file may have been
  // longer than what was written over it.
  virtual bool Truncate(Handle file, uint64_t length) = 0;

  // Readies the written `file` to take the place of `target`: gives it the
  // owner, group and permission bits of a file at `target` where the file
  // system keeps them (Linux), or flushes it to disk (Windows, which has no
  // call that syncs many files at once). `standing` is what MayReplace found
  // there: where that was nothing, no file is looked for.
  virtual bool Finish(Handle file, const std::string& target, Standing standing) = 0;

  // Closes `file`; false when closing reports a failure to write it.
  virtual bool Close(Handle file) = 0;

  // Closes a file that will be removed, or an unnamed one never linked.
  virtual void Abandon(Handle file) = 0;

  // Makes everything written so far in the file system that holds
  // `directory` durable: the contents of files and the directory entries.
  virtual bool SyncAll(const std::string& directory) = 0;

  // Renames `from` onto `to`, replacing what stands there (a symbolic link at
  // `to` is replaced, not followed).
  virtual bool Rename(const std::string& from, const std::string& to) = 0;

  // Gives the unnamed `file` the name `path`, where nothing may stand. False
  // when something stands there or the link fails; the file stays unnamed.
  virtual bool Link(Handle file, const std::string& path) = 0;

  // Swaps the files at `from` and `to` in one step, so that `from` names the
  // file that stood at `to`, which must be a regular file. False, with both
  // names as they were, where the system has no such call (Windows), the
  // file system refuses it, or something other than a regular file stood at
  // `to`.
  virtual bool Exchange(const std::string& from, const std::string& to) = 0;

  // Makes the entries of `directory` durable: the renames, links and swaps
  // in it.
  virtual bool SyncDirectory(const std::string& directory) = 0;

  // Removes the file at `path`; true when it is gone.
  virtual bool Remove(const std::string& path) = 0;
};

// The system's own file system.
FileSystem& SystemFileSystem();

// The file system outputs go through: the system's, unless a test installed
// another.
FileSystem& CurrentFileSystem();

// Installs `fileSystem` (nullptr: the system's) and returns the one that was
// installed before (nullptr for the system's).
FileSystem* SetFileSystem(FileSystem* fileSystem);

// The directory text of `path` for the calls above: the path up to its name,
// or "." for a bare name.
std::string DirectoryOf(const std::string& path);
