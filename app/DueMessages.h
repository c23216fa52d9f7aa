#pragma once
// The messages of a directory run that are due, kept until they are shown.

#include <cstddef>
#include <map>
#include <mutex>
#include <string>

#include "app/ConvertFile.h"
#include "framework/MessageBox.h"

// The messages of a run's files, each due once its file is handled: a
// refusal as soon as the file is read, the others once its batch is
// committed. They are shown in name order, batch by batch, once each batch
// is committed; a stop event shows every one that is due and not shown yet,
// in name order, before the process ends. One message is shown at a time,
// under the lock, so a stop waits for the one being shown and then shows
// none twice. Never destroyed: a stop may need it while the process exits.
class DueMessages {
 public:
  static DueMessages& Of() {
    static auto* due = new DueMessages;
    return *due;
  }

  // A new run: nothing of an earlier one in this process is due.
  void Start() {
    const std::lock_guard<std::mutex> guard(lock_);
    due_.clear();
  }

  // The message of the file at `index` in the run's order is due.
  void Add(size_t index, const std::string& message) {
    const std::lock_guard<std::mutex> guard(lock_);
    due_[index] = message;
  }

  // Shows the due messages of the files before `end`, in order.
  void ShowBefore(size_t end) {
    for (;;) {
      const std::lock_guard<std::mutex> guard(lock_);
      if (due_.empty() || due_.begin()->first >= end) return;
      AfxMessageBox(OnOneLine(due_.begin()->second));
      due_.erase(due_.begin());
    }
  }

  // For a stop event: shows every due message; the lock stays taken until
  // the process is gone, so none is shown after them.
  static void ShowAllOnStop() {
    DueMessages& due = Of();
    due.lock_.lock();
    for (const auto& entry : due.due_) AfxMessageBox(OnOneLine(entry.second));
  }

 private:
  DueMessages() = default;

  std::mutex lock_;
  std::map<size_t, std::string> due_;
};
