#pragma once

// The fonts' set-up, the largest part of any Qt window's first show: the
// system's font configuration is parsed, and the font database filled, on
// other threads while the application object and the main window are built;
// by the GUI thread itself when it needs them before those threads began.
namespace HxStartupFonts {

// Before the application object exists, once the workers are started:
// starts parsing the configuration.
void startConfiguration();

// GUI thread, once the application object exists: starts filling the font
// database as soon as the configuration is parsed; the GUI thread's first
// text waits for it.
void startDatabase();

// Whatever asks the configuration before its parse has ended parses it a
// second time alongside: the default font and the first text laid out do.
// So the application's font is set before the first widget, and this waits
// for the parse, or does it, before the first text (at once when none was
// started).
void awaitConfiguration();

} // namespace HxStartupFonts
