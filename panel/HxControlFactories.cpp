/*
 * Builds the panel's film-strip controls from image entries. Five of the factories only pick the
 * class and leave the common set-up to finish; createCellItem does its own, without the taper and
 * with the name given to the constructor. createExpOverlay needs a knob that already has its name,
 * and applyStripSettings can afterwards replace the position and other values of a finished item.
 */
#include "panel/HxControlFactories.h"

#include "midilib/HxLogCategories.h"
#include "panel/HxEncoderItem.h"
#include "panel/HxExpCtrolOverlay.h"
#include "panel/HxImageEntry.h"
#include "panel/HxLedItem.h"
#include "panel/HxStripBtnItem.h"
#include "panel/HxStripSettings.h"
#include "panel/HxStripSwitchItem.h"

#include <QFileInfo>

namespace {

template <typename Item> Item* finish(Item* item, HxImageEntry& entry, QPointF pos, bool wrap)
{
    const QString name = imageBaseName(entry);
    item->setData(2, name);
    item->setWrap(wrap);
    // The file name alone decides, case included: "DefaultsKnoblarge" gets the taper,
    // "DefaultsKnobLarge" would not.
    const bool taper = name.contains(QLatin1String("Knoblarge"));
    item->setTaper(taper);
    if (taper) {
        qCDebug(hxlib_dbg).noquote() << "USE CURVE: " << '"' + name + '"';
    }
    item->setImage(entry);
    item->setPos(pos);
    return item;
}

} // namespace

QString imageBaseName(const HxImageEntry& entry)
{
    // completeBaseName cuts only the last suffix: "a.b.png" gives "a.b".
    return QFileInfo(entry.path).completeBaseName();
}

HxEncoderItem* createEncoderItem(QGraphicsScene* scene, HxImageEntry& entry, QPointF pos, bool wrap)
{
    return finish(new HxEncoderItem(scene), entry, pos, wrap);
}

HxLedItem* createLedItem(QGraphicsScene* scene, HxImageEntry& entry, QPointF pos, bool wrap)
{
    return finish(new HxLedItem(scene, nullptr), entry, pos, wrap);
}

HxStripBtnItem* createButtonItem(QGraphicsScene* scene, HxImageEntry& entry, QPointF pos, bool wrap)
{
    return finish(new HxStripBtnItem(scene, nullptr), entry, pos, wrap);
}

HxStripItem* createKnobItem(QGraphicsScene* scene, HxImageEntry& entry, QPointF pos, bool wrap)
{
    return finish(new HxStripItem(scene, nullptr, QStringLiteral("noname")), entry, pos, wrap);
}

HxStripSwitchItem* createSwitchItem(QGraphicsScene* scene, HxImageEntry& entry, QPointF pos,
                                    bool wrap)
{
    return finish(new HxStripSwitchItem(scene, nullptr), entry, pos, wrap);
}

HxStripItem* createCellItem(QGraphicsScene* scene, QGraphicsItem* parent, HxImageEntry& entry,
                            QPointF pos, bool wrap)
{
    auto* cell = new HxStripItem(scene, parent, imageBaseName(entry));
    cell->setWrap(wrap);
    cell->setImage(entry);
    cell->setPos(pos);
    return cell;
}

HxExpCtrolOverlay* createExpOverlay(QGraphicsScene* scene, HxStripItem* knob, const HxDevGUIInfo&)
{
    auto* overlay = new HxExpCtrolOverlay(scene);
    overlay->attachTo(knob);
    // The knob's item data 2 goes into the name: "DefaultsKnoblarge" gives "expDefaultsKnoblarge".
    overlay->setData(2, QStringLiteral("exp%1").arg(knob->data(2).toString()));
    return overlay;
}

// Zero in a setting stands for not given, and the item keeps what it has; the visibility alone is
// applied in every case.
HxStripItem* applyStripSettings(const HxStripSettings& s, HxStripItem* item)
{
    if (!item) {
        return nullptr;
    }
    if (s.frameHeight > 0) {
        item->setFrameHeight(s.frameHeight);
    }
    if (s.frameCount > 0) {
        item->setFrameCount(s.frameCount);
    }
    // One coordinate off zero is enough to move the item, and both are then taken over: (0, 40)
    // puts it at x 0. The position (0, 0) itself cannot be set this way.
    if (std::abs(s.position.x()) > 1e-12 || std::abs(s.position.y()) > 1e-12) {
        item->setPos(s.position);
    }
    if (s.value > 0) {
        item->setValue(s.value, true);
    }
    item->setVisible(s.visible);
    return item;
}
