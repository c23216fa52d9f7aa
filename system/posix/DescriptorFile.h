#pragma once
// An output file as a descriptor (Linux), and a replaced file held open.

#include <string>
#include <utility>

#include "system/FileSystem.h"
#include "system/OutputFile.h"

class DescriptorFile : public OutputFile {
 public:
  // Takes over `fd`, the file `name` (as failures name it; "" for a file
  // made without a name).
  DescriptorFile(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
  ~DescriptorFile() override;

  Result Write(std::string_view bytes) override;
  Result WriteZeros(uint64_t count) override;
  void WriteOut(uint64_t from, uint64_t size) override;
  void DropCached(uint64_t from, uint64_t size) override;
  Result Finish(const OutputAttributes& attributes) override;
  Result SetOwner(uint32_t owner, uint32_t group) override;
  Result SetGroup(uint32_t group) override;
  Result SetMode(uint32_t mode) override;
  Result SetExtended(const std::string& name, const std::string& value) override;
  Result RemoveExtended(const std::string& name) override;
  Result Sync() override;
  Result Close() override;
  bool LookAt(Entry& found) override;
  Result Link(const Folder& folder, const std::string& name) override;
  Result LinkThroughPath(const Folder& folder, const std::string& name) override;

 private:
  int fd_;
  std::string name_;
  // Whether it may end in a hole: its length is set when it is finished.
  bool sparse_ = false;
};

// A replaced file held open (FileSystem::Target::held) as a descriptor.
class HeldDescriptor : public HeldFile {
 public:
  explicit HeldDescriptor(int fd) : fd_(fd) {}
  ~HeldDescriptor() override;

 private:
  int fd_;
};
