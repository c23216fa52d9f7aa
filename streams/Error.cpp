/*
 * Writes an Error as its kind's fixed prefix, its message and CR LF, and throws it through Raise.
 */
#include "streams/Error.h"

namespace {

const char* PrefixOf(int32_t kind) {
  // Tested as unsigned, so a negative kind has no prefix either.
  switch (static_cast<uint32_t>(kind)) {
    case Error::OpenError:
      return "couldn't open file: ";
    // This prefix ends in CR LF, so the offending line stands on a line of its own.
    case Error::SyntaxError:
      return "syntax error while reading line:\r\n";
    case Error::ConsistenceError:
      return "consistence error in variable: ";
    case Error::OrderingError:
      return "error by variable ordering in class: ";
    default:
      return "";
  }
}

}  // namespace

TextOutput& Error::Write(TextOutput& out) {
  out.Write(PrefixOf(kind));
  out.Write(message);
  out.Write("\r\n");
  return out;
}

void Raise(const Error& error) { throw error; }
