// Ctrl+C, Ctrl+Break and closing the console end a run of the console
// companion (korvane.com) cleanly: a console control handler lets no new
// temporary file be started, waits for the creations under way, removes
// every temporary file of the run, says in one line that the run was
// stopped and ends the process as Ctrl+C ends a program. An output already
// put in place stays (each move is whole, see FileSystem.cpp); every other
// target keeps its old bytes. korvane.exe, a GUI program without a console,
// receives no such events: there the handler is installed but never called,
// and what an end by the task manager leaves is removed by a later run.
#include <windows.h>

#include <atomic>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <utility>

#include "platform/FileSystem.h"
#include "platform/MessageBox.h"
#include "platform/SignalCleanup.h"

namespace {

// Files are created under a shared hold of this lock, many at a time; the
// handler takes it whole, so it waits for the creations under way and lets
// no new one start. Never destroyed: the handler may need it while the
// process exits.
std::shared_mutex& CreationLock() {
  static auto* lock = new std::shared_mutex;
  return *lock;
}

// Set once an event has come: no new file is started then.
std::atomic<bool> stopping{false};

std::mutex& RegistryLock() {
  static auto* lock = new std::mutex;
  return *lock;
}

// The registered names, each with its folder.
std::set<std::pair<const Folder*, std::string>>& Registry() {
  static auto* names = new std::set<std::pair<const Folder*, std::string>>;
  return *names;
}

// Runs on a thread the system starts for the event. Both locks stay taken
// until the process is gone, so no file can be created or forgotten past
// the removal. The process then ends at once, its other threads with it,
// running no code of theirs or of the C runtime's exit.
BOOL WINAPI StopRun(DWORD) {
  stopping = true;
  CreationLock().lock();
  RegistryLock().lock();
  for (const auto& [folder, name] : Registry()) SystemFileSystem().Remove(*folder, name);
  SystemMessageBox("Korvane: run stopped; every file is converted or as it was");
  ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(STATUS_CONTROL_C_EXIT));
  return TRUE;
}

}  // namespace

void StartSignalCleanup() {
  static bool started = false;
  if (started) return;
  started = true;
  ::SetConsoleCtrlHandler(StopRun, TRUE);
}

// No folder is made here for a run (FileSystem::PrivateRunFolders): every name
// registered is a file.
bool CreateRemovedOnSignal(const Folder& folder, const std::string& name, const std::function<bool()>& create, bool) {
  // The process ends in a moment; this thread waits for that.
  while (stopping) ::Sleep(INFINITE);
  const std::shared_lock<std::shared_mutex> creating(CreationLock());
  if (!create()) return false;
  const std::lock_guard<std::mutex> lock(RegistryLock());
  Registry().emplace(&folder, name);
  return true;
}

void ForgetRemoveOnSignal(const Folder& folder, const std::string& name) {
  const std::lock_guard<std::mutex> lock(RegistryLock());
  Registry().erase({&folder, name});
}
