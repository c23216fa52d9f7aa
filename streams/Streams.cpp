/*
 * Reading always rewinds first, so a document reads from the start.
 */
#include "streams/Streams.h"

TextInput& operator>>(TextInput& in, A_Input& object) {
  in.Rewind();
  return object.Read(in);
}

TextOutput& operator<<(TextOutput& out, A_Output& object) { return object.Write(out); }
