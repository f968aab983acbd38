/*
 * Gives the Drevon empty handlers for its sysex, notes and program changes.
 */
#include "devices/HxDeviceDrevon.h"

#include "midilib/HxLogCategories.h"

void HxDeviceDrevon::handleDeviceSysex(const QByteArray&) {}

void HxDeviceDrevon::MIDI_note(int, int, int) {}

void HxDeviceDrevon::MIDI_program_change(int) {}
