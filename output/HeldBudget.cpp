/*
 * Counts the files a run holds open against a budget worked out from the process's open-file
 * limits: Reserve takes a place under a mutex, and a file wrapped by Holding gives it back through
 * Return once destroyed.
 */
#include "output/HeldBudget.h"

#include <algorithm>

namespace {

// The most files the budget counts on: far more than two batches.
constexpr uint64_t kMostOpen = uint64_t{1} << 16;

// A held file that gives its place back as it ends.
class BudgetedFile : public HeldFile {
 public:
  BudgetedFile(std::unique_ptr<HeldFile> held, HeldBudget& budget) : held_(std::move(held)), budget_(budget) {}
  ~BudgetedFile() override {
    // The wrapped file ends before its place is returned.
    held_.reset();
    budget_.Return();
  }

 private:
  std::unique_ptr<HeldFile> held_;
  HeldBudget& budget_;
};

}  // namespace

HeldBudget::HeldBudget(FileSystem& fileSystem) {
  if (!fileSystem.LinksUnnamedFiles()) return;
  FileSystem::OpenFileLimit limit = fileSystem.OpenFiles();
  const uint64_t wanted = std::min(limit.hard, kMostOpen);
  if (limit.soft < wanted && fileSystem.RaiseOpenFiles(wanted).done()) limit.soft = wanted;
  const uint64_t open = std::min(limit.soft, kMostOpen);
  // E.g. a soft limit of 4096 gives (4096 - 128) / 2 = 1984 places; a limit of 256 or fewer gives
  // none.
  places_ = open > 256 ? static_cast<size_t>((open - 128) / 2) : 0;
}

bool HeldBudget::Reserve() {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (taken_ >= places_) return false;
  ++taken_;
  return true;
}

void HeldBudget::Return() {
  const std::lock_guard<std::mutex> lock(mutex_);
  --taken_;
}

std::unique_ptr<HeldFile> HeldBudget::Holding(std::unique_ptr<HeldFile> held) {
  if (!held) return nullptr;
  return std::make_unique<BudgetedFile>(std::move(held), *this);
}
