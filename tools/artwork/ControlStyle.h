/*
 * Constants at namespace scope have internal linkage in C++, so each source file that includes
 * this palette gets its own copy and no separate definition is needed when a colour is added.
 */
#pragma once

#include "tools/artwork/ArtPainting.h"

// Colours and looks the images share.
namespace style {

const art::KnobLook blackKnob{QColor(40, 41, 45), QColor(28, 29, 32), QColor(245, 245, 240)};
const art::KnobLook switchKnob{QColor(70, 72, 78), QColor(52, 54, 60), QColor(255, 196, 64)};
const art::KnobLook encoderKnob{QColor(150, 152, 160), QColor(34, 35, 39), QColor(255, 120, 60)};
const QColor tickLit(255, 196, 64);
const QColor displayLit(255, 92, 48);
const QColor p1Colour(0xaf, 0xdf, 0x87);
const QColor p2Colour(0x87, 0xaf, 0xdf);
const QColor panelText(244, 240, 230);
const QColor panelSubtext(244, 240, 230, 190);

} // namespace style
