#pragma once
// Streams over text held in memory, for the tests, the fuzzer and the
// benchmarks: they read a document from a string and write one to a
// string, with no file in between.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "streams/TextInput.h"
#include "streams/TextOutput.h"

// A text held in memory. `piece` bounds what one Read hands out, so that
// tests can make reads stop anywhere.
class MemoryTextInput : public TextInput {
 public:
  explicit MemoryTextInput(std::string text, size_t piece = SIZE_MAX) : text_(std::move(text)), piece_(piece) {}

  void Seek(uint64_t offset) override;
  size_t Read(char* to, size_t size) override;
  uint64_t SizeHint() const override { return text_.size(); }

 protected:
  std::string text_;

 private:
  size_t position_ = 0;
  size_t piece_;
};

// A text gathered in memory; Take() hands it over.
class MemoryTextOutput : public TextOutput {
 public:
  MemoryTextOutput() : TextOutput(SIZE_MAX) {}
  void Reserve(size_t size) { ReserveRoom(size); }
  std::string Take() { return TakeBuffer(); }

 protected:
  bool Drain(std::string_view) override { return true; }  // Never called: everything is kept.
};
