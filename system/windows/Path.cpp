#include "system/Path.h"

namespace {

bool IsFolderSeparator(char c) { return c == '\\' || c == '/'; }

// "Q:": the current folder of drive Q, which "Q:\" is not.
bool IsBareDrive(const std::string& text) {
  return text.size() == 2 && text[1] == ':' &&
         ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'));
}

// Whether the last character of `text` is a folder separator: its last
// byte alone is not, as "\x95\x5c" is one character (code page 932).
bool EndsInSeparator(const std::string& text) {
  size_t last = 0;
  for (size_t at = 0; at < text.size(); at = NextCharacter(text, at, IsLeadByte)) last = at;
  return !text.empty() && last == text.size() - 1 && IsFolderSeparator(text[last]);
}

}  // namespace

// A separator after one would make "\" + "\name" the server "name" and
// "Q:" + "\name" the root of Q; neither is the folder meant.
std::string JoinPath(const std::string& directory, const std::string& name) {
  return EndsInSeparator(directory) || IsBareDrive(directory) ? directory + name : directory + "\\" + name;
}

// The system takes either folder separator; a name holds neither, nor a
// colon, which on Windows ends a drive ("Q:name").
bool IsPathSeparator(char c) { return IsFolderSeparator(c) || c == ':'; }
