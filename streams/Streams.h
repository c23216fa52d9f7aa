#pragma once
// The two faces of a document towards text streams, and the operators that
// read and write documents through them.

#include "streams/TextInput.h"
#include "streams/TextOutput.h"

// An object that reads itself from an input text stream. Objects are never
// destroyed through this interface, hence the protected destructor.
class A_Input {
 public:
  virtual TextInput& Read(TextInput& in) = 0;

 protected:
  A_Input() = default;
  A_Input(const A_Input&) = default;
  A_Input& operator=(const A_Input&) = default;
  ~A_Input() = default;
};

// An object that writes itself to an output text stream.
class A_Output {
 public:
  virtual TextOutput& Write(TextOutput& out) = 0;

 protected:
  A_Output() = default;
  A_Output(const A_Output&) = default;
  A_Output& operator=(const A_Output&) = default;
  ~A_Output() = default;
};

// Sets `in` back to its start, then lets `object` read itself from it.
// Whatever Read throws passes through.
TextInput& operator>>(TextInput& in, A_Input& object);

// Lets `object` write itself to `out`; writes nothing of its own.
TextOutput& operator<<(TextOutput& out, A_Output& object);
