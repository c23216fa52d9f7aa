#pragma once
// The stored lines of a document. They are not held in memory: they stay in
// the input text, which the document reads a second time, in blocks, when it
// is written. The list keeps the text and what the first reading found of
// it, so that the second reading can be checked against the first.

#include <cstdint>

#include "streams/TextInput.h"

class LineList {
 public:
  // Takes `text` as the text the lines stand in, with no line stored yet.
  // The text must stay open, unchanged, until the document is written.
  void Attach(TextInput& text) {
    text_ = &text;
    count_ = 0;
    length_ = 0;
  }

  // Counts one more stored line; returns the number of lines, the new one
  // included.
  uint64_t Add() { return ++count_; }

  uint64_t Count() const { return count_; }
  void SetCount(uint64_t count) { count_ = count; }

  // The length of the text, as the reading found it.
  void SetLength(uint64_t length) { length_ = length; }
  uint64_t Length() const { return length_; }

  // The text the lines stand in; null before a reading.
  TextInput* Text() const { return text_; }

 private:
  TextInput* text_ = nullptr;
  uint64_t count_ = 0;
  uint64_t length_ = 0;
};
