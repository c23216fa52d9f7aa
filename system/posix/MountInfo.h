#pragma once
// The kernel's table of mounts (/proc/self/mountinfo), read exactly as the
// kernel writes it (Linux).

#include <string>
#include <string_view>

// One line of the table: "ID PARENT MAJOR:MINOR ROOT POINT OPTIONS
// [TAGS...] - TYPE SOURCE SUPER-OPTIONS". The kernel separates the fields
// by single blanks and writes a blank, tab, line feed or backslash inside a
// field as a backslash and three octal digits ("\040"); every other byte,
// other white space included, stands as it is.
struct MountLine {
  unsigned major = 0;
  unsigned minor = 0;
  std::string root;
  std::string point;
  std::string options;  // The mount's own: "rw,nosuid,nodev,relatime".
  std::string type;     // "ext4", "fuse.sshfs".
  std::string source;   // The file system's name (FUSE: fsname).
  std::string superOptions;  // The file system's: "rw,user_id=1000,group_id=1000".
};

// Reads `line` (without its line feed) into `found`, its octal escapes
// undone. False where it is not a line of that form: then nothing in it is
// believed.
[[nodiscard]] bool ParseMountLine(std::string_view line, MountLine& found);

// The value of `name`=VALUE among the comma-separated `options`, into
// `value`; false where there is no such option, or two that disagree.
[[nodiscard]] bool OptionValue(std::string_view options, std::string_view name, std::string& value);
