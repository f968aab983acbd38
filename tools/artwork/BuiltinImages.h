#pragma once

#include <vector>

class ArtWriter;
struct PedalLook;

// The images compiled into the program: program icon, splash, pedal
// pictures (small, large, offline), status icons, toolbar icons, the
// magnifier cursor, the sync and close icons and the maker's logo.
void writeBuiltinImages(ArtWriter& writer, const std::vector<PedalLook>& looks);
