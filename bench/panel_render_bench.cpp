// Rendering a front panel while a knob is dragged: frames per second of a
// panel with 20 controls on its backdrop, beside the bare backdrop alone.
// The ratio is what the controls cost on top of the backdrop.
//
//   kavri_bench_panel_render [frames per round]

#include "bench/BenchSupport.h"
#include "panel/HxDispItem.h"
#include "panel/HxEncoderItem.h"
#include "panel/HxImageRegistry.h"
#include "panel/HxImageTable.h"
#include "panel/HxLedItem.h"
#include "panel/HxPixmapLoader.h"
#include "panel/HxStripBtnItem.h"
#include "panel/HxStripItem.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsScene>
#include <QPainter>
#include <QPixmapCache>
#include <QResource>

#include <cstdio>
#include <map>

namespace {

constexpr HxFidPid_t ostrel = 0x120003;

// The images' entries, one per path, which outlive the items as the
// program's image table does.
HxImageEntry& entryOf(const QString& path)
{
    static std::map<QString, HxImageEntry> entries;
    HxImageEntry& entry = entries[path];
    entry.path = path;
    return entry;
}

// As the panel builders set their strips: a large strip keeps the frame it
// shows only, so a dragged knob's frames come from its compressed bands.
HxStripItem* addStrip(QGraphicsScene& scene, HxStripItem* item, const QString& path, QPointF at,
                      int frameHeight = 0)
{
    item->setImage(entryOf(path));
    if (frameHeight > 0) {
        item->setFrameHeight(frameHeight);
    }
    item->setPos(at);
    scene.addItem(item);
    return item;
}

QString shared(const char* name)
{
    return HxImageRegistry::defaultsPath(name);
}

// The Ostrel's backdrop with seven knobs, the encoder, the value button,
// three lamps, the display, two assign buttons, the tabs and four small knobs.
HxStripItem* buildPanel(QGraphicsScene& scene, bool withControls)
{
    addStrip(scene, new HxStripItem(&scene, nullptr, QStringLiteral("panel_0")),
             HxImageRegistry::normalPanelPath(ostrel), {0, 0});
    if (!withControls) {
        return nullptr;
    }
    HxStripItem* dragged = nullptr;
    const QPointF knobs[] = {{1136, 198}, {1396, 198}, {1656, 198}, {1006, 532},
                             {1266, 532}, {1526, 532}, {1786, 532}};
    for (const QPointF& at : knobs) {
        auto* knob = addStrip(scene, new HxStripItem(&scene, nullptr, QStringLiteral("pot")),
                              shared("Knoblarge"), at);
        knob->setTaper(true);
        dragged = dragged ? dragged : knob;
    }
    auto* encoder = new HxEncoderItem(&scene);
    encoder->setHasPushButton(true);
    addStrip(scene, encoder, shared("KnobswitchTYPE"), {280, 452}, 400);
    addStrip(scene, new HxStripBtnItem(&scene, nullptr), shared("PushknobVALUE"), {816, 198});
    for (double x : {290.0, 1040.0, 1790.0}) {
        addStrip(scene, new HxLedItem(&scene, nullptr), HxImageRegistry::footswitchLedPath(ostrel),
                 {x, 1006}, 60)
            ->setValue(1.0);
    }
    auto* display = new HxDispItem(&scene, nullptr);
    display->buildCells(entryOf(shared("CharSetlarge94x112px")), 6, 112, {178, 242});
    display->setText(QStringLiteral("HALL 1"));
    for (double x : {1430.0, 1690.0}) {
        addStrip(scene, new HxStripBtnItem(&scene, nullptr), shared("ButtonASSIGN"), {x, 750});
    }
    addStrip(scene, new HxStripBtnItem(&scene, nullptr), shared("Tabs"), {168, 988}, 60);
    for (int i = 0; i < 4; ++i) {
        addStrip(scene, new HxStripItem(&scene, nullptr, QStringLiteral("alt")),
                 shared("Knobsmall"), {1300.0 + 160 * i, 1150});
    }
    return dragged;
}

// Frames per second over `frames` renders of the whole panel; the dragged
// knob (when there is one) moves one frame before each render.
double framesPerSecond(QGraphicsScene& scene, HxStripItem* dragged, int frames)
{
    const QRectF area = scene.itemsBoundingRect();
    QImage target(area.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < frames; ++i) {
        if (dragged) {
            dragged->setIndex(i % dragged->frameCount(), true);
        }
        QPainter p(&target);
        scene.render(&p, QRectF(QPointF(), area.size()), area);
    }
    return frames * 1000.0 / std::max<qint64>(1, timer.elapsed());
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int frames = countArgument(argc, argv, 60);
    if (!QResource::registerResource(QStringLiteral(KAVRI_RES_RCC_PATH))) {
        std::fprintf(stderr, "no artwork at %s\n", KAVRI_RES_RCC_PATH);
        return 1;
    }
    QPixmapCache::setCacheLimit(1048576);

    QGraphicsScene bare;
    buildPanel(bare, false);
    QGraphicsScene panel;
    HxStripItem* knob = buildPanel(panel, true);
    int controls = 0;
    for (const QGraphicsItem* item : panel.items()) {
        controls += item->parentItem() == nullptr ? 1 : 0;
    }
    std::printf("controls on the panel: %d\n", controls - 1);

    std::vector<double> bareFps;
    std::vector<double> panelFps;
    for (int round = 0; round < 5; ++round) {
        bareFps.push_back(framesPerSecond(bare, nullptr, frames));
        panelFps.push_back(framesPerSecond(panel, knob, frames));
    }
    const double bareMedian = median(bareFps);
    const double panelMedian = median(panelFps);
    std::printf("bare backdrop: %.1f frames/s (median of 5 rounds of %d)\n", bareMedian, frames);
    std::printf("panel, knob dragged: %.1f frames/s\n", panelMedian);
    std::printf("overhead: %.2fx bare backdrop\n", bareMedian / panelMedian);
    return 0;
}
