#pragma once
// What decides who may read a file, and which file it is, as told by the
// file opened, never by its name.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// What tells one state of a file from a later one: its length and the times
// of its last change of content and of any change, to the nanosecond where
// the system keeps them so.
struct FileState {
  uint64_t size = 0;
  int64_t modified = 0;
  int64_t modifiedPart = 0;
  int64_t changed = 0;
  int64_t changedPart = 0;
  // How many names (hard links) the file has, where the system tells (Linux;
  // 0 elsewhere). Not compared by ==: a change of it moves the change time.
  uint64_t links = 0;
  bool operator==(const FileState& other) const {
    return size == other.size && modified == other.modified && modifiedPart == other.modifiedPart &&
           changed == other.changed && changedPart == other.changedPart;
  }
};

// Which file it is: the file system and the file's number in it. Two
// looks name the same file exactly where their ids are equal.
struct FileId {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const FileId& other) const { return device == other.device && inode == other.inode; }
  bool operator!=(const FileId& other) const { return !(*this == other); }
};

struct FileFacts {
  // Whether the system keeps owners (Linux); Windows tells none of these.
  bool ownersKnown = false;
  uint32_t owner = 0;
  uint32_t group = 0;
  // Permission bits, set-user-ID, set-group-ID and sticky bits included,
  // as the file has them.
  uint32_t mode = 0666;
  // The POSIX access ACL as the system stores it; empty where it has none,
  // or where it could not be read (`aclUnread`: it may have one).
  std::string acl;
  bool aclUnread = false;
  // Which file it is, where `identified` (Linux, and Windows: the volume's
  // serial number and the file's index on it).
  bool identified = false;
  FileId id;
  // The file as it was opened, and read: its state and its mode as stored
  // (Windows: its attributes). In place, the file is replaced only while
  // both are still so.
  FileState state;
  uint32_t storedMode = 0;
};

// What an output is given once its bytes are complete (OutputFile::Finish).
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
  // Read from a file (FileSystem::Target): whether its extended attributes
  // could not all be read; `extended` then holds those that were.
  bool extendedUnread = false;
  // The permission bits to give instead where the file system cannot carry
  // the ACL listed in `extended`: those that let in nobody it keeps out.
  uint32_t modeWithoutAcl = 0600;
  // The permission bits to give instead where the file system or the
  // process cannot give the file `group`: no access through a group, and
  // no ACL (which would name the group), so that nobody gets in through
  // another group.
  uint32_t modeWithoutGroup = 0600;
  // Whether the folder the file is made in may have given it an ACL of its
  // own (a default ACL), which is then removed where none is listed.
  bool aclInherited = true;
};

// The entries of OutputAttributes::extended that carry more than a user
// attribute: the POSIX access ACL, as the system stores it (Linux), and
// the owner and DACL of a file as one self-relative security descriptor
// (Windows, system/windows/KeptAttributes.h). The DACL entry gives the
// same descriptor's DACL alone, for a process that may not give the owner.
constexpr char kAccessAclEntry[] = "system.posix_acl_access";
constexpr char kDefaultAclEntry[] = "system.posix_acl_default";  // A folder's, passed to what is made in it.
constexpr char kSecurityEntry[] = "windows.security";
constexpr char kDaclEntry[] = "windows.dacl";

// What one look at a folder entry, at an opened folder or at an opened
// file found, without following a symbolic link (FileSystem::LookAt,
// FileSystem::LookAtFolder, OutputFile::LookAt).
struct Entry {
  bool isFolder = false;
  bool isFile = false;  // A regular file.
  // Whether the user this process runs as owns it (Linux; false elsewhere).
  bool runners = false;
  // Permission bits, set-user-ID, set-group-ID and sticky bits included
  // (Windows: the file's attributes, as FileFacts::storedMode).
  uint32_t mode = 0;
  uint64_t links = 0;
  FileId id;
  // Its owner and group (Linux), and its length and times of change.
  uint32_t owner = 0;
  uint32_t group = 0;
  FileState state;
};
