#pragma once
// The result of a system call, with errno as its cause.

#include <cerrno>
#include <string>

#include "system/Result.h"

// The result of a call that returned `result` (0: done), with errno as its
// cause, read at once.
inline Result Outcome(int result, const char* operation, const std::string& name) {
  if (result == 0) return Result::Done();
  const int error = errno;
  const Result::Why why = error == EEXIST                      ? Result::Why::kTaken
                          : error == ENOENT                    ? Result::Why::kNothingThere
                          : error == EINVAL || error == ENOSYS ? Result::Why::kUnsupported
                                                               : Result::Why::kOther;
  return Result::Failed(operation, name, error, why);
}
