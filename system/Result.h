#pragma once
// The result of one call the system makes (a creation, a move, a link, a
// removal, a look): whether it was made and, where it was not, its cause: the call,
// the name it was made on and the system's error number. The decisions
// above take it; it cannot be dropped unread.

#include <string>
#include <utility>

class [[nodiscard]] Result {
 public:
  // What kept a call from being made, as far as a decision above needs to
  // tell: a name that was taken, a name where nothing stands, a call this
  // file system does not have, a file another program holds for a moment
  // (a later try may find it free), a name the file system will not give
  // (it cannot hold that name, or lets no one take it) or a change refused
  // to this process (an owner, permission bits, a link that needs a
  // privilege; the call says which), or anything else.
  // kNotAFile: with no error number of the system's (error() -1),
  // something that was found and is not a regular file where one is to be
  // read. kNotProved: no call failed, but what was found did not prove what
  // the act needed (a file that cannot be shown an ended run's leftover);
  // its error number is -1, as no system's.
  enum class Why { kNone, kTaken, kNothingThere, kUnsupported, kBusy, kRefused, kOther, kNotAFile, kNotProved };

  static Result Done() { return Result(); }
  static Result Failed(const char* operation, std::string name, int error, Why why = Why::kOther) {
    Result failed;
    failed.operation_ = operation;
    failed.name_ = std::move(name);
    failed.error_ = error == 0 ? -1 : error;
    failed.why_ = why;
    return failed;
  }

  bool done() const { return error_ == 0; }
  explicit operator bool() const { return done(); }
  Why why() const { return why_; }

  // The call that failed ("" where none did), the name it was made on, and
  // the system's error number (errno, or GetLastError on Windows).
  const char* operation() const { return operation_; }
  const std::string& name() const { return name_; }
  int error() const { return error_; }

 private:
  Result() = default;
  const char* operation_ = "";
  std::string name_;
  int error_ = 0;
  Why why_ = Why::kNone;
};
