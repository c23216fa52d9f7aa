#pragma once
// Stand-in for a text-mode input stream. A document reads its text in blocks
// of a fixed size and splits it into lines itself (see pid/LineReader.h),
// which keeps the reading free of per-line system calls; it reads the text
// twice, so a stream can be set back to any position and tells whether its
// text changed since it was opened.

#include <cstddef>
#include <cstdint>
#include <string>

class TextInput {
 public:
  virtual ~TextInput() = default;

  // Sets the read position back to the start of the text.
  void Rewind() { Seek(0); }

  // Sets the read position to `offset` bytes from the start and clears
  // eof(); a position that cannot be set sets bad(). bad() stays set once
  // it was.
  virtual void Seek(uint64_t offset) = 0;

  // Reads at most `size` bytes (more than 0) at the read position into `to`
  // and moves past them. Returns how many were read: 0 at the end of the
  // text, which sets eof(), and after a read error, which sets eof() and
  // bad(), so that a reading loop ends either way.
  virtual size_t Read(char* to, size_t size) = 0;

  // Whether the text still looks as it did when the stream was opened: its
  // length and its times of change. A document checks this after its second
  // reading, so that no output is made of two versions of a file.
  virtual bool Unchanged() { return true; }

  // The length of the text, where the stream knows it beforehand; a reader
  // sizes its buffer by it, so that a small file costs a small buffer.
  virtual uint64_t SizeHint() const { return UINT64_MAX; }

  // How many bytes from `offset` on are zero bytes the stream knows of
  // without reading them: a hole of a sparse file, which takes no disk and
  // need not be read. 0 where it knows of none.
  virtual uint64_t ZerosAt(uint64_t /*offset*/) { return 0; }

  bool eof() const { return eof_; }
  bool bad() const { return bad_; }

  // Marks the stream as failed: its text did not read the same twice.
  void Fail() { bad_ = true; }

 protected:
  void SetState(bool eof, bool bad) {
    eof_ = eof;
    bad_ = bad;
  }

 private:
  bool eof_ = false;
  bool bad_ = false;
};
