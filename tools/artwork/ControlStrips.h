#pragma once

class ArtWriter;

// The images every pedal shares (":/ui/res/shared/Defaults<name>.png"):
// knob, switch and button film strips, glyph sheets, parameter markers,
// tabs and the view's background tile.
void writeSharedControlImages(ArtWriter& writer);

class QString;
// Kelvane's own marker labels for its tremolo panel: badges, and rings for
// the first and last knob.
void writeMarkerLabelsTrem(ArtWriter& writer, const QString& tremPath, const QString& tremWsPath);
