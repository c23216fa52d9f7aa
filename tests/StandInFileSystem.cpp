#include "StandInFileSystem.h"

#include "app/BatchLimits.h"
#include "app/KorvaneApp.h"
#include "platform/MessageBox.h"

std::vector<std::string> ConvertInProcess(const std::string& inputDirectory, const std::string& outputDirectory,
                                          FileSystem& fileSystem, size_t batchFiles) {
  std::vector<std::string> messages;
  FileSystem* const previousFileSystem = SetFileSystem(&fileSystem);
  BatchLimits limits = CurrentBatchLimits();
  limits.files = batchFiles;
  const BatchLimits previousLimits = SetBatchLimits(limits);
  MessageSink previousSink = SetMessageSink([&](const std::string& text) { messages.push_back(text); });
  CKorvaneApp app;
  app.ConvertDirectory(inputDirectory, outputDirectory);
  SetMessageSink(std::move(previousSink));
  SetBatchLimits(previousLimits);
  SetFileSystem(previousFileSystem);
  return messages;
}
