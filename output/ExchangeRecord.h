#pragma once
// The record an in-place run keeps, in its private run folder, of each
// input it is about to exchange with its output: the name the input takes
// there, its own name, and which file it is and its state as it was read.
// A run killed between the exchange and the look that follows it (or the
// exchange back) leaves the input at a temporary file's name in that
// folder, where its owner cannot find it. The run that next cleans the
// folder up reads the record: an input still as it was read is what the
// output at its name was converted from, and goes; one changed since (an
// edit that came in that instant) goes back beside its name, under a kept
// name (output/KeptName.h), and the user is told. No other file of the
// folder is ever taken for such an input.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "system/FileFacts.h"
#include "system/FileSystem.h"
#include "system/Folder.h"
#include "system/OutputFile.h"

// One exchange about to be made: the output `temporary` of the run folder
// takes the place of the input `name`, which was `id`, `size` bytes long
// and last written at `modified`/`modifiedPart` when it was read.
struct Exchanging {
  std::string temporary;
  std::string name;
  FileId id;
  uint64_t size = 0;
  int64_t modified = 0;
  int64_t modifiedPart = 0;
  bool operator==(const Exchanging& other) const {
    return temporary == other.temporary && name == other.name && id == other.id && size == other.size &&
           modified == other.modified && modifiedPart == other.modifiedPart;
  }
};

// `exchanging` as one entry of the record: its fields in decimal, then the
// two names, each field ended by a slash, the entry by a zero byte (neither
// can be part of a file's name).
std::string RecordEntry(const Exchanging& exchanging);

// Calls `take` with each whole entry found in `text` (a record's bytes, or
// the first part of them) and returns how many bytes those entries took: a
// cut entry at the end, or one that is not an entry, ends the reading.
size_t ReadRecordEntries(std::string_view text, const std::function<void(const Exchanging&)>& take);

// Where the input an exchange took out stands after a clean-up of the run
// folder that holds it.
struct SettledInput {
  std::string name;    // Its own name in the output folder.
  std::string keptAs;  // The kept name it took beside it; "" where it could not be moved.
};

class ExchangeRecord {
 public:
  // The record of the run folder `run`, made in it at the first exchange;
  // the exchanges in `run` are noted in it (NoteBeforeExchanging) while it
  // lives.
  ExchangeRecord(FileSystem& fileSystem, const Folder& run);
  // Forgets the record; the file stays until Settle removes it.
  ~ExchangeRecord();
  ExchangeRecord(const ExchangeRecord&) = delete;
  ExchangeRecord& operator=(const ExchangeRecord&) = delete;

  // Goes through the record of the run folder `run` in `output`, where it
  // has one: each input found at the temporary name it was noted under, the
  // same file, is removed where it is still as it was read, and else moved
  // (`putBack`) to a kept name beside its own name in `output`, or left
  // where it is. Every such input left is named in `left`, which a
  // clean-up of the folder must keep (every file of the folder, where the
  // record cannot be read to its end); the record goes once no input it
  // noted is left. Returns the inputs moved, or that could not be.
  static std::vector<SettledInput> Settle(FileSystem& fileSystem, const Folder& run, const Folder& output,
                                          bool putBack, std::vector<std::string>& left);

  // The record's name in a run folder: it has neither form of a temporary
  // file's name, so no clean-up takes it for one.
  static const char kName[];

 private:
  friend Result NoteBeforeExchanging(const Folder& run, const Exchanging& exchanging);
  friend void NoteExchangesRefused(const Folder& run);
  Result Note(const Exchanging& exchanging);

  FileSystem& fileSystem_;
  const Folder& run_;
  std::mutex writing_;
  std::unique_ptr<OutputFile> file_;
  // Done while every note was written; else the first failure to make or
  // write the record.
  Result recorded_ = Result::Done();
  // Whether the run folder's file system refused an exchange: none is made
  // there, and nothing is noted any more.
  bool refused_ = false;
};

// Writes `exchanging` to the record of the run folder `run`, making the
// record first where it is not yet made: the exchange must not be made
// where this fails. Done at once where `run` keeps no record. Safe to call
// from several threads.
Result NoteBeforeExchanging(const Folder& run, const Exchanging& exchanging);

// Tells the record of the run folder `run` that its file system refused an
// exchange, which it does for every file: later exchanges are not noted,
// as none is made.
void NoteExchangesRefused(const Folder& run);
