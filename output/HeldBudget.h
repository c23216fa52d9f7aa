#pragma once
// How many files a run holds open besides those it reads and writes:
// outputs without a name (open until their batch is on disk and linked)
// and replaced files (held until the run lets go of them). Each takes a
// place as it is opened and gives it back as it ends.

#include <cstddef>
#include <memory>
#include <mutex>

#include "output/LinkWay.h"
#include "system/FileSystem.h"

class HeldBudget {
 public:
  // The budget of a run through `fileSystem`, worked out once, as the run
  // starts: the process's soft limit on open files is raised towards the
  // hard one first (the usual soft limit, 1024, is below two batches), and
  // half of what it allows, beyond some 128, is left for inputs, named
  // outputs and the rest. None where the system cannot link a file without
  // a name (a replaced file is then simply not held either).
  explicit HeldBudget(FileSystem& fileSystem);

  // A budget of `places` files (tests).
  explicit HeldBudget(size_t places) : places_(places) {}

  HeldBudget(const HeldBudget&) = delete;
  HeldBudget& operator=(const HeldBudget&) = delete;

  // Whether another file may be held; if so, it takes a place from now on.
  bool Reserve();

  // Gives a place back: its file ended, or was never opened.
  void Return();

  // `held`, for which a place was taken (Reserve), as a file that gives the
  // place back as it ends; empty where `held` is.
  std::unique_ptr<HeldFile> Holding(std::unique_ptr<HeldFile> held);

  // How the run's outputs without a name are linked into place.
  LinkWay& links() { return links_; }

 private:
  LinkWay links_;
  std::mutex mutex_;
  size_t places_ = 0;
  size_t taken_ = 0;
};
