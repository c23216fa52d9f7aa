#include "output/ExchangeRecord.h"

#include <set>

#include "output/FolderRegistry.h"
#include "output/KeptName.h"
#include "output/PutInPlace.h"
#include "output/SignalCleanup.h"
#include "streams/FileInput.h"

const char ExchangeRecord::kName[] = "exchanges";

std::string RecordEntry(const Exchanging& exchanging) {
  std::string entry;
  for (const uint64_t number :
       {exchanging.id.device, exchanging.id.inode, exchanging.size, static_cast<uint64_t>(exchanging.modified),
        static_cast<uint64_t>(exchanging.modifiedPart)}) {
    entry += std::to_string(number);
    entry += '/';
  }
  entry += exchanging.temporary;
  entry += '/';
  entry += exchanging.name;
  entry += '/';
  entry += '\0';
  return entry;
}

size_t ReadRecordEntries(std::string_view text, const std::function<void(const Exchanging&)>& take) {
  size_t used = 0;
  for (size_t end = text.find('\0'); end != std::string_view::npos; end = text.find('\0', used)) {
    std::string_view fields = text.substr(used, end - used);
    uint64_t numbers[5] = {};
    for (uint64_t& number : numbers) {
      const size_t slash = fields.find('/');
      // At most 20 digits: a 64-bit number.
      if (slash == 0 || slash > 20) return used;
      for (const char c : fields.substr(0, slash)) {
        if (c < '0' || c > '9') return used;
        number = number * 10 + static_cast<uint64_t>(c - '0');
      }
      fields.remove_prefix(slash + 1);
    }
    // "temporary/name/": two names that are not empty.
    const size_t slash = fields.find('/');
    if (slash == 0 || slash == std::string_view::npos || fields.size() < slash + 3 || fields.back() != '/' ||
        fields.find('/', slash + 1) != fields.size() - 1) {
      return used;
    }
    Exchanging entry;
    entry.id.device = numbers[0];
    entry.id.inode = numbers[1];
    entry.size = numbers[2];
    entry.modified = static_cast<int64_t>(numbers[3]);
    entry.modifiedPart = static_cast<int64_t>(numbers[4]);
    entry.temporary = std::string(fields.substr(0, slash));
    entry.name = std::string(fields.substr(slash + 1, fields.size() - slash - 2));
    take(entry);
    used = end + 1;
  }
  return used;
}

namespace {

// The record of each run folder that keeps one.
FolderRegistry<ExchangeRecord>& Records() {
  static auto* records = new FolderRegistry<ExchangeRecord>;
  return *records;
}

}  // namespace

ExchangeRecord::ExchangeRecord(FileSystem& fileSystem, const Folder& run) : fileSystem_(fileSystem), run_(run) {
  Records().Add(run_, this);
}

ExchangeRecord::~ExchangeRecord() {
  Records().Remove(run_);
}

Result NoteBeforeExchanging(const Folder& run, const Exchanging& exchanging) {
  ExchangeRecord* record = Records().Find(run);
  return record != nullptr ? record->Note(exchanging) : Result::Done();
}

void NoteExchangesRefused(const Folder& run) {
  if (ExchangeRecord* record = Records().Find(run)) {
    const std::lock_guard<std::mutex> lock(record->writing_);
    record->refused_ = true;
  }
}

Result ExchangeRecord::Note(const Exchanging& exchanging) {
  const std::lock_guard<std::mutex> lock(writing_);
  if (refused_) return Result::Done();
  // Once the record could not be made or written, every later note fails
  // for the same cause.
  if (!recorded_) return recorded_;
  if (!file_) {
    FileSystem::Created made;
    // A stop event removes it with the run's temporary files: once they are
    // gone, nothing it notes is left.
    const bool created = CreateRemovedOnSignal(fileSystem_, run_, kName, [&] {
      made = fileSystem_.CreateNew(run_, kName);
      return made.file != nullptr;
    });
    if (!created) {
      recorded_ = made.result;
      return recorded_;
    }
    file_ = std::move(made.file);
  }
  // A record cut short by a failed write ends the reading there: nothing
  // after it is noted.
  recorded_ = file_->Write(RecordEntry(exchanging));
  return recorded_;
}

namespace {

// Five numbers of at most 20 digits, two names of at most 255 bytes, and
// the ends of the seven.
constexpr size_t kLongestEntry = 5 * 21 + 2 * 256 + 1;

// Whether `found`, a look at the name an input was noted under, is that
// input as it was read: the same file, its content not written since.
bool IsAsNoted(const Entry& found, const Exchanging& noted) {
  return found.isFile && found.id == noted.id && found.state.size == noted.size &&
         found.state.modified == noted.modified && found.state.modifiedPart == noted.modifiedPart;
}

// Moves the input noted as `noted`, changed since it was read, from the run
// folder `run` to a kept name beside its own in `output`; the kept name, or
// "" where none could be taken.
std::string MoveBeside(FileSystem& fileSystem, const Folder& run, const Folder& output, const Exchanging& noted) {
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const std::string kept = KeptNameBeside(noted.name);
    const Renamed moved = PutAtFreeName(fileSystem, run, noted.temporary, output, kept);
    if (moved.done()) return kept;
    if (moved.cause.why() != Result::Why::kTaken) break;
  }
  return "";
}

}  // namespace

std::vector<SettledInput> ExchangeRecord::Settle(FileSystem& fileSystem, const Folder& run, const Folder& output,
                                                 bool putBack, std::vector<std::string>& left) {
  std::vector<SettledInput> settled;
  // The files the folder holds, listed once: a noted name not among them
  // (most, as a rule) costs no look.
  std::set<std::string> present;
  if (!fileSystem.List(run, [&](std::string_view name, FileSystem::Listed listed) {
        if (listed == FileSystem::Listed::kFile || listed == FileSystem::Listed::kUnknown) present.emplace(name);
      })) {
    // A folder that cannot be listed keeps everything, and its record.
    return settled;
  }
  if (present.count(kName) == 0) return settled;
  bool allGone = true;
  const auto settle = [&](const Exchanging& noted) {
    if (present.count(noted.temporary) == 0) return;
    Entry found;
    const Result looked = fileSystem.LookAt(run, noted.temporary, found);
    // What cannot be looked at may be the input: it stays.
    if (!looked && looked.why() != Result::Why::kNothingThere) {
      left.push_back(noted.temporary);
      allGone = false;
      return;
    }
    // Gone, or the output itself (the exchange was not made, or was made
    // back): nothing of the input's is there.
    if (!looked || !found.isFile || found.id != noted.id) return;
    if (IsAsNoted(found, noted)) {
      const Result removed = fileSystem.Remove(run, noted.temporary);
      if (removed) return;
    } else if (putBack) {
      SettledInput moved{noted.name, MoveBeside(fileSystem, run, output, noted)};
      const bool gone = !moved.keptAs.empty();
      settled.push_back(std::move(moved));
      if (gone) return;
    }
    left.push_back(noted.temporary);
    allGone = false;
  };
  // A record that cannot be read to its end may note any file of the
  // folder: every one stays, and the record with them.
  const auto keepAll = [&] {
    left.assign(present.begin(), present.end());
    allGone = false;
  };
  {
    FileSystem::OpenedInput opened = fileSystem.OpenInput(run, kName);
    if (!opened.file) {
      keepAll();
      return settled;
    }
    FileTextInput record(std::move(opened.file));
    std::string text;
    char block[1 << 16];
    for (size_t got = record.Read(block, sizeof block); got > 0; got = record.Read(block, sizeof block)) {
      text.append(block, got);
      text.erase(0, ReadRecordEntries(text, settle));
      // No entry is this long: what stands there is no record's.
      if (text.size() > kLongestEntry) {
        keepAll();
        break;
      }
    }
    if (record.bad()) keepAll();
  }
  if (allGone) {
    const Result removed = fileSystem.Remove(run, kName);
    (void)removed.done();
  }
  return settled;
}
