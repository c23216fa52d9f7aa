#pragma once
// The events that end a run from outside: SIGINT, SIGTERM and SIGHUP
// (Linux); Ctrl+C, Ctrl+Break and closing the console (Windows, events that
// only a console program receives).

// Takes those events over for the rest of the process. Linux: they are held
// back in this thread and in every thread it starts later, and a thread of
// its own waits for them; one that was ignored at the start stays ignored.
// When one comes, the action set by OnStopEvent runs, then (Windows) one
// line says the run stopped, and the process ends as that event ends a
// program. `stoppedLine` is that line: it must last as long as the process
// (a literal); nullptr or "" for none. Call it once, before any other thread starts.
void WatchStopEvents(const char* stoppedLine);

// Sets what is done when a stop event comes, before the process ends: it
// runs on the thread that took the event, and may take locks. Where an
// event has come already (and may have found no action yet), it does not
// return: the process ends in a moment, and the caller must start nothing
// the action would have undone.
void OnStopEvent(void (*action)());

// Sets what is shown when a stop event comes, once the action set by
// OnStopEvent has run and before the process ends (on Windows, before the
// line that says the run stopped): the messages already due. It runs on the
// same thread, and where an event has come already it does not return, as
// OnStopEvent.
void OnStopEventShow(void (*show)());

// Runs the action set by OnStopEvent, then what OnStopEventShow set, each
// if any: for the system's watcher, once a stop event has come, before it
// ends the process.
void RunStopAction();

// Blocks the calling thread until the process ends: for a thread that must
// start nothing more once a stop event has come.
[[noreturn]] void WaitForTheEnd();
