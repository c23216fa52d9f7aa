#pragma once
// An output file as a descriptor (Linux), and a replaced file held open.

#include <atomic>
#include <string>

#include "platform/FileSystem.h"
#include "platform/OutputFile.h"
#include "platform/posix/HeldFiles.h"

class DescriptorFile : public OutputFile {
 public:
  // Takes over `fd`; `held` is the budget it took a place of (nullptr for
  // none), given back when the descriptor is closed. `directLinkRefused` is
  // shared by every file of the process: whether linking by the descriptor
  // itself was refused once (it needs a privilege), so that the link goes
  // through /proc from then on.
  DescriptorFile(int fd, HeldFiles* held, std::atomic<bool>& directLinkRefused)
      : fd_(fd), held_(held), directLinkRefused_(directLinkRefused) {}
  ~DescriptorFile() override;

  bool Write(std::string_view bytes) override;
  bool WriteZeros(uint64_t count) override;
  void WriteOut(uint64_t from, uint64_t size) override;
  void DropCached(uint64_t from, uint64_t size) override;
  bool Finish(const OutputAttributes& attributes) override;
  bool Sync() override;
  bool Close() override;
  bool LookAt(Entry& found) override;
  Result Link(const Folder& folder, const std::string& name) override;

 private:
  int fd_;
  HeldFiles* held_;
  std::atomic<bool>& directLinkRefused_;
  // Whether it may end in a hole: its length is set when it is finished.
  bool sparse_ = false;
};

// A replaced file held open (FileSystem::Target::held) as a descriptor.
class HeldDescriptor : public HeldFile {
 public:
  HeldDescriptor(int fd, HeldFiles& held) : fd_(fd), held_(held) {}
  ~HeldDescriptor() override;

 private:
  int fd_;
  HeldFiles& held_;
};

// Fills `found` with what `info` tells; true.
bool Fill(const struct stat& info, Entry& found);
