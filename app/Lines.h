#pragma once
// Lines the program says outside a run's own messages, shown by the
// system's layer where the application hands them over.

// The last line of a run ended by Ctrl+C, Ctrl+Break or the console's
// closing (shown on Windows, where the console companion receives them;
// WatchStopEvents).
inline constexpr char kRunStoppedLine[] = "Korvane: run stopped; every file is converted or as it was";

// Shown where the usage or the version could not be written to standard
// output (ShowInformation).
inline constexpr char kStandardOutputFailed[] = "Korvane: error while writing standard output";
