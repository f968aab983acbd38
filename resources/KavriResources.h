#pragma once

// Registers the compiled-in images (program icon, splash, pedal pictures,
// status and toolbar icons) with Qt's resource system. A static library's
// resources are not registered by themselves; call this once at start-up.
void initKavriResources();
