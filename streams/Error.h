#pragma once
// The record that the document code throws when a file's content cannot be
// handled.

#include <cstdint>

#include "streams/Streams.h"

class Error : public A_Output {
 public:
  enum Kind : int32_t { OpenError = 0, SyntaxError = 1, ConsistenceError = 2, OrderingError = 3 };

  // `message` must be a constant text of the program: it is neither owned
  // nor copied, so every copy of the record points to the same text.
  Error(int32_t kind, const char* message) : kind(kind), message(message) {}
  Error(const Error&) = default;
  Error& operator=(const Error&) = default;
  virtual ~Error() = default;

  // Writes the kind's prefix, the message and CR LF (as plain characters).
  TextOutput& Write(TextOutput& out) override;

  int32_t kind;
  const char* message;
};

// Throws a copy of `error`.
[[noreturn]] void Raise(const Error& error);
