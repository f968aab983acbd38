#pragma once

// The steps of Kavri's start, shared by main and by the tests and benchmarks
// that start the program the same way.

/// Attributes that must be set before the application object exists; starts
/// reading the font configuration.
void setApplicationAttributes();
/// Built-in images, window icon, the value types of queued signals, names and
/// version; the font database, and the first window's pictures, on other threads.
void configureApplication();
/// Builds the main window; shows it and runs the event loop, or gives -1
/// when the window could not be built (no window is shown then).
int runMainWindow();
