// What both systems' watchers do alike when a stop event comes: run the
// action set for it, then show what is due.
#include "system/StopEvents.h"

#include <atomic>

namespace {

std::atomic<void (*)()> stopAction{nullptr};
std::atomic<void (*)()> stopShow{nullptr};

// Set as an event comes, before the action is looked for. With both stores
// and both loads in one order (the atomics' default), an event and a new
// action cannot miss each other: either the event runs the action, or the
// action's setter sees the event (OnStopEvent, OnStopEventShow).
std::atomic<bool> stopped{false};

}  // namespace

void OnStopEvent(void (*action)()) {
  stopAction = action;
  if (stopped) WaitForTheEnd();
}

void OnStopEventShow(void (*show)()) {
  stopShow = show;
  if (stopped) WaitForTheEnd();
}

void RunStopAction() {
  stopped = true;
  if (void (*action)() = stopAction.load()) action();
  if (void (*show)() = stopShow.load()) show();
}
