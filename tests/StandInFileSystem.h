#pragma once
// Stand-ins for the file system that outputs go through, and a directory run
// in this process that uses one.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/BatchLimits.h"
#include "system/FileSystem.h"

// Passes every call on to the file `inner`; a stand-in's file derives from
// it and takes over the calls it changes.
class ForwardingFile : public OutputFile {
 public:
  explicit ForwardingFile(std::unique_ptr<OutputFile> inner) : inner_(std::move(inner)) {}

  Result Write(std::string_view bytes) override { return inner_->Write(bytes); }
  Result WriteZeros(uint64_t count) override { return inner_->WriteZeros(count); }
  void WriteOut(uint64_t from, uint64_t size) override { inner_->WriteOut(from, size); }
  void DropCached(uint64_t from, uint64_t size) override { inner_->DropCached(from, size); }
  Result Finish(const OutputAttributes& attributes) override { return inner_->Finish(attributes); }
  Result Sync() override { return inner_->Sync(); }
  Result Close() override { return inner_->Close(); }
  bool LookAt(Entry& found) override { return inner_->LookAt(found); }
  Result Link(const Folder& folder, const std::string& name) override { return inner_->Link(folder, name); }
  Result LinkThroughPath(const Folder& folder, const std::string& name) override {
    return inner_->LinkThroughPath(folder, name);
  }
  // The attribute acts.
  Result SetOwner(uint32_t owner, uint32_t group) override { return inner_->SetOwner(owner, group); }
  Result SetGroup(uint32_t group) override { return inner_->SetGroup(group); }
  Result SetMode(uint32_t mode) override { return inner_->SetMode(mode); }
  Result SetExtended(const std::string& name, const std::string& value) override {
    return inner_->SetExtended(name, value);
  }
  Result RemoveExtended(const std::string& name) override { return inner_->RemoveExtended(name); }

 protected:
  OutputFile& inner() { return *inner_; }

 private:
  std::unique_ptr<OutputFile> inner_;
};

// Passes every call on to the input `inner`; a stand-in's input derives
// from it and takes over the calls it changes.
class ForwardingInput : public InputFile {
 public:
  explicit ForwardingInput(std::unique_ptr<InputFile> inner) : inner_(std::move(inner)) {}

  const FileFacts& Facts() const override { return inner_->Facts(); }
  Result Read(char* to, size_t size, size_t& got) override { return inner_->Read(to, size, got); }
  Result Seek(uint64_t offset) override { return inner_->Seek(offset); }
  Result Look(FileState& now) override { return inner_->Look(now); }
  void FindData(uint64_t offset, uint64_t& dataStart, uint64_t& dataEnd) override {
    inner_->FindData(offset, dataStart, dataEnd);
  }
  void WillReadThrough() override { inner_->WillReadThrough(); }

 private:
  std::unique_ptr<InputFile> inner_;
};

// Passes every call on to `inner`; a stand-in derives from it and takes over
// the calls it changes. Files it creates are `inner`'s, each passed through
// Wrap, which a stand-in overrides to hand out a file of its own.
class ForwardingFileSystem : public FileSystem {
 public:
  explicit ForwardingFileSystem(FileSystem& inner) : inner_(inner) {}
  // Not copied: a copy would pass calls on past the stand-in it copies.
  ForwardingFileSystem(const ForwardingFileSystem&) = delete;
  ForwardingFileSystem& operator=(const ForwardingFileSystem&) = delete;

  size_t LongestPath() const override { return inner_.LongestPath(); }
  uint32_t CreationMask() override { return inner_.CreationMask(); }
  bool PrivateRunFolders() const override { return inner_.PrivateRunFolders(); }
  bool FoldsNames(const Folder& folder) override { return inner_.FoldsNames(folder); }
  bool TellsNamesFound() const override { return inner_.TellsNamesFound(); }
  bool TakesWriteOutHints() const override { return inner_.TakesWriteOutHints(); }
  OpenFileLimit OpenFiles() override { return inner_.OpenFiles(); }
  Result RaiseOpenFiles(uint64_t soft) override { return inner_.RaiseOpenFiles(soft); }
  bool LinksUnnamedFiles() override { return inner_.LinksUnnamedFiles(); }
  Result LookAtTarget(const Folder& folder, const std::string& name, Target& found) override {
    return inner_.LookAtTarget(folder, name, found);
  }
  Created CreateNew(const Folder& folder, const std::string& name) override {
    Created created = inner_.CreateNew(folder, name);
    if (created.file) created.file = Wrap(std::move(created.file), folder, name);
    return created;
  }
  Created CreateFor(const Folder& folder, const std::string& name, const std::string& security) override {
    Created created = inner_.CreateFor(folder, name, security);
    if (created.file) created.file = Wrap(std::move(created.file), folder, name);
    return created;
  }
  std::unique_ptr<OutputFile> CreateUnnamed(const Folder& folder) override {
    std::unique_ptr<OutputFile> file = inner_.CreateUnnamed(folder);
    return file ? Wrap(std::move(file), folder, "") : nullptr;
  }
  bool List(const Folder& folder, const std::function<void(std::string_view, Listed)>& visit) override {
    return inner_.List(folder, visit);
  }
  Result LookAt(const Folder& folder, const std::string& name, Entry& found) override {
    return inner_.LookAt(folder, name, found);
  }
  bool LookAtFolder(const Folder& folder, Entry& found) override { return inner_.LookAtFolder(folder, found); }
  std::unique_ptr<Folder> OpenFolder(const Folder& within, const std::string& name) override {
    return inner_.OpenFolder(within, name);
  }
  Made MakeFolder(const Folder& within, const std::string& name) override { return inner_.MakeFolder(within, name); }
  bool TryLock(const Folder& folder) override { return inner_.TryLock(folder); }
  Result SetFolderMode(const Folder& folder, uint32_t mode) override { return inner_.SetFolderMode(folder, mode); }
  Result RemoveFolderExtended(const Folder& folder, const std::string& name) override {
    return inner_.RemoveFolderExtended(folder, name);
  }
  Result RemoveFolder(const Folder& within, const std::string& name) override {
    return inner_.RemoveFolder(within, name);
  }
  Leftover OpenLeftover(const Folder& folder, const std::string& name) override {
    return inner_.OpenLeftover(folder, name);
  }
  bool SyncAllReachesFiles(const Folder& run) override { return inner_.SyncAllReachesFiles(run); }
  bool SyncAll(const Folder& run) override { return inner_.SyncAll(run); }
  Result Rename(const Folder& fromFolder, const std::string& from, const Folder& toFolder,
                const std::string& to) override {
    return inner_.Rename(fromFolder, from, toFolder, to);
  }
  Holding HoldInput(const Folder& folder, const std::string& name) override { return inner_.HoldInput(folder, name); }
  Result RenameOntoHeld(const Folder& fromFolder, const std::string& from, const Folder& toFolder,
                        const std::string& to) override {
    return inner_.RenameOntoHeld(fromFolder, from, toFolder, to);
  }
  Result AddName(const Folder& folder, const std::string& name, const Folder& toFolder,
                 const std::string& to) override {
    return inner_.AddName(folder, name, toFolder, to);
  }
  Result Exchange(const Folder& aFolder, const std::string& a, const Folder& bFolder, const std::string& b) override {
    return inner_.Exchange(aFolder, a, bFolder, b);
  }
  Result MoveIfFree(const Folder& fromFolder, const std::string& from, const Folder& toFolder,
                    const std::string& to) override {
    return inner_.MoveIfFree(fromFolder, from, toFolder, to);
  }
  Result SyncFolder(const Folder& folder) override { return inner_.SyncFolder(folder); }
  Result Remove(const Folder& folder, const std::string& name) override { return inner_.Remove(folder, name); }
  Result OpenForWriting(const Folder& folder, const std::string& name) override {
    return inner_.OpenForWriting(folder, name);
  }
  // Reading.
  OpenedFolder OpenFolderByText(const std::string& text) override { return inner_.OpenFolderByText(text); }
  OpenedInput OpenInput(const Folder& folder, const std::string& name) override {
    return inner_.OpenInput(folder, name);
  }

 protected:
  // The file `inner`'s call made, `name` in `folder` ("" for a file
  // without a name), as this stand-in hands it out: by default one whose
  // calls below come to this stand-in first.
  virtual std::unique_ptr<OutputFile> Wrap(std::unique_ptr<OutputFile> file, const Folder& folder,
                                           const std::string& name);

 public:
  // The calls on a file this stand-in handed out (Wrap), with the file
  // `inner`'s call made: by default passed on to it.
  virtual Result WriteTo(OutputFile& file, std::string_view bytes) { return file.Write(bytes); }
  virtual Result WriteZerosTo(OutputFile& file, uint64_t count) { return file.WriteZeros(count); }
  virtual void WriteOutOf(OutputFile& file, uint64_t from, uint64_t size) { file.WriteOut(from, size); }
  virtual void DropCachedOf(OutputFile& file, uint64_t from, uint64_t size) { file.DropCached(from, size); }
  virtual Result FinishFile(OutputFile& file, const OutputAttributes& attributes) { return file.Finish(attributes); }
  virtual bool LookAtFile(OutputFile& file, Entry& found) { return file.LookAt(found); }
  virtual Result LinkFile(OutputFile& file, const Folder& folder, const std::string& name) {
    return file.Link(folder, name);
  }

 private:
  FileSystem& inner_;
};

// A file a ForwardingFileSystem handed out: its calls go to that file
// system's hooks (WriteTo, ...), with the file its inner one made.
class StandInFile : public ForwardingFile {
 public:
  StandInFile(std::unique_ptr<OutputFile> inner, ForwardingFileSystem& fileSystem)
      : ForwardingFile(std::move(inner)), fileSystem_(fileSystem) {}

  Result Write(std::string_view bytes) override { return fileSystem_.WriteTo(inner(), bytes); }
  Result WriteZeros(uint64_t count) override { return fileSystem_.WriteZerosTo(inner(), count); }
  void WriteOut(uint64_t from, uint64_t size) override { fileSystem_.WriteOutOf(inner(), from, size); }
  void DropCached(uint64_t from, uint64_t size) override { fileSystem_.DropCachedOf(inner(), from, size); }
  Result Finish(const OutputAttributes& attributes) override { return fileSystem_.FinishFile(inner(), attributes); }
  bool LookAt(Entry& found) override { return fileSystem_.LookAtFile(inner(), found); }
  Result Link(const Folder& folder, const std::string& name) override {
    return fileSystem_.LinkFile(inner(), folder, name);
  }

 private:
  ForwardingFileSystem& fileSystem_;
};

inline std::unique_ptr<OutputFile> ForwardingFileSystem::Wrap(std::unique_ptr<OutputFile> file, const Folder&,
                                                              const std::string&) {
  return std::make_unique<StandInFile>(std::move(file), *this);
}

// Converts every ".pid" file of `inputDirectory` into `outputDirectory` in
// this process, as the program does, with the outputs going through
// `fileSystem` in batches of at most `limits`. Returns the messages shown,
// in the order shown.
std::vector<std::string> ConvertInProcess(const std::string& inputDirectory, const std::string& outputDirectory,
                                          FileSystem& fileSystem, BatchLimits limits);
