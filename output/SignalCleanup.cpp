#include "output/SignalCleanup.h"

#include <mutex>
#include <map>
#include <tuple>

#include "output/ChangeGate.h"
#include "system/FileSystem.h"
#include "system/StopEvents.h"

namespace {

// Files are created and moved through this gate, many at a time; the
// removal closes it, so it waits for the creations and moves under way and
// lets no new one through. (A move cut off by the process's end could leave
// a file that its removal had found busy: Windows refuses to delete a file
// while another thread's move has it open.) Never destroyed: the removal
// may need it while the process exits.
ChangeGate& Gate() {
  static auto* gate = new ChangeGate;
  return *gate;
}

// Passes the gate for the rest of the scope; where a stop event has closed
// it, the thread waits for the process's end, which comes in a moment.
class Passage {
 public:
  Passage() {
    if (!Gate().Enter()) WaitForTheEnd();
  }
  ~Passage() { Gate().Leave(); }
  Passage(const Passage&) = delete;
  Passage& operator=(const Passage&) = delete;
};

// The registered names, each with its folder, whether it is a folder
// itself and the file system that made it, and their own lock.
std::mutex& RegistryLock() {
  static auto* lock = new std::mutex;
  return *lock;
}

using Registered = std::tuple<bool, const Folder*, std::string>;

std::map<Registered, FileSystem*>& Registry() {
  static auto* names = new std::map<Registered, FileSystem*>;
  return *names;
}

}  // namespace

// The gate stays closed and the registry's lock taken until the process is
// gone, so no file can be created, moved or forgotten past the removal.
// Through the folders the run holds, never by their texts; files come first
// in the set, so a run's private folder goes once they are gone.
void RemoveRegisteredOnStop() {
  Gate().Close();
  RegistryLock().lock();
  // The process ends right after: a file or folder that cannot be removed
  // stays as the next run's leftover, which that run's clean-up removes.
  for (const auto& [registered, fileSystem] : Registry()) {
    const auto& [isFolder, folder, name] = registered;
    const Result removed = isFolder ? fileSystem->RemoveFolder(*folder, name) : fileSystem->Remove(*folder, name);
    (void)removed.done();
  }
}

bool CreateRemovedOnSignal(FileSystem& fileSystem, const Folder& folder, const std::string& name,
                           const std::function<bool()>& create, bool isFolder) {
  const Passage creating;
  if (!create()) return false;
  const std::lock_guard<std::mutex> lock(RegistryLock());
  Registry().emplace(Registered(isFolder, &folder, name), &fileSystem);
  return true;
}

bool MoveRemovedOnSignal(const Folder& folder, const std::string& name, const std::function<bool()>& move) {
  const Passage moving;
  if (!move()) return false;
  ForgetRemoveOnSignal(folder, name);
  return true;
}

void ForgetRemoveOnSignal(const Folder& folder, const std::string& name) {
  const std::lock_guard<std::mutex> lock(RegistryLock());
  Registry().erase({false, &folder, name});
  Registry().erase({true, &folder, name});
}
