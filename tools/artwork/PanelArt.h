#pragma once

#include <QImage>

class ArtWriter;
struct PedalLook;

// The front-panel artwork of one pedal, laid out for the control positions of
// its front panel: the normal and extended backdrops, the deep-edit backdrop
// strip (one frame per effect type, then the common panel), the footswitch
// lamp strip, and Kelvane's tremolo marker labels.
namespace panelart {

constexpr int panelWidth = 2080;
constexpr int normalHeight = 1340;
constexpr int extendedHeight = 1800;
constexpr int deepEditWidth = 1880;
constexpr int deepEditFrameHeight = 492;
constexpr int deepEditFrames = 13;
constexpr int lampSize = 60;
constexpr int lampLevels = 24;

QImage panelBackdrop(const PedalLook& look, bool extended);
QImage deepEditBackdrop(const PedalLook& look);
QImage footswitchLamps();

} // namespace panelart

void writePedalImages(ArtWriter& writer, const PedalLook& look);
