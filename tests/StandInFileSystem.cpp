/*
 * Runs a directory conversion in this process through the caller's file system, collecting each
 * message shown into the returned list while the run lasts, then putting the previous sink back.
 */
#include "StandInFileSystem.h"

#include "app/KorvaneApp.h"
#include "framework/MessageBox.h"

std::vector<std::string> ConvertInProcess(const std::string& inputDirectory, const std::string& outputDirectory,
                                          FileSystem& fileSystem, BatchLimits limits) {
  std::vector<std::string> messages;
  MessageSink previousSink = SetMessageSink([&](const std::string& text) { messages.push_back(text); });
  CKorvaneApp app(fileSystem, limits);
  app.ConvertDirectory(inputDirectory, outputDirectory);
  SetMessageSink(std::move(previousSink));
  return messages;
}
