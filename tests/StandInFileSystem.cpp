#include "StandInFileSystem.h"

#include "app/KorvaneApp.h"
#include "platform/MessageBox.h"

std::vector<std::string> ConvertInProcess(const std::string& inputDirectory, const std::string& outputDirectory,
                                          FileSystem& fileSystem, BatchLimits limits) {
  std::vector<std::string> messages;
  FileSystem* const previousFileSystem = SetFileSystem(&fileSystem);
  const BatchLimits previousLimits = SetBatchLimits(limits);
  MessageSink previousSink = SetMessageSink([&](const std::string& text) { messages.push_back(text); });
  CKorvaneApp app;
  app.ConvertDirectory(inputDirectory, outputDirectory);
  SetMessageSink(std::move(previousSink));
  SetBatchLimits(previousLimits);
  SetFileSystem(previousFileSystem);
  return messages;
}
