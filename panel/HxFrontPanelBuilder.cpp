/*
 * Builds a pedal's front panel by walking one fixed table of controls, dropping those its panel
 * record says it lacks, and making one scene item for each of the rest. Each item carries its
 * control name under data key 2, which is how HxFrontPanelItems later recognises most of them.
 * createDevicePanel groups the items under a window item. frontPanelShownImages walks the same
 * table with the same presence test, so its image list matches the controls that get built.
 */
#include "panel/HxFrontPanelBuilder.h"

#include "panel/HxControlFactories.h"
#include "panel/HxDevItem.h"
#include "panel/HxDispItem.h"
#include "panel/HxEncoderItem.h"
#include "panel/HxExpCtrolOverlay.h"
#include "panel/HxImageRegistry.h"
#include "panel/HxImageTable.h"
#include "panel/HxLedItem.h"
#include "panel/HxPanelRecord.h"
#include "panel/HxStripBtnItem.h"
#include "panel/HxStripSettings.h"

#include <QGraphicsScene>

#include <cstdlib>
#include <cstring>

namespace {

enum class Kind
{
    normalPanel,
    extendedPanel,
    display,
    encoder,
    valueButton,
    knob,
    deepEditBackdrop,
    lamp,
    assignButton,
    tabs,
};

// The table's rows are aggregate initialisers that list their values in this member order, so
// moving or inserting a member changes what each row means.
struct Control
{
    const char* name;
    Kind kind;
    QPointF pos;
    int rangeMin; // -1: no range
    int rangeMax;
    double extendedY; // lamps: their place in the extended layout
    int colourGroup;  // lamps: the group they start in
};

// The front panel, in the order its items are listed.
const Control frontPanel[] = {
    {"panel_0", Kind::normalPanel, {0, 0}, -1, 0, 0, 0},
    {"panel_1", Kind::extendedPanel, {0, 0}, -1, 0, 0, 0},
    {"disp_0", Kind::display, {178, 242}, -1, 0, 0, 0},
    {"enc_0", Kind::encoder, {280, 452}, 0, 11, 0, 0},
    {"valbtn_0", Kind::valueButton, {816, 198}, 0, 1, 0, 0},
    {"pot_0", Kind::knob, {1136, 198}, 0, 127, 0, 0},
    {"pot_2", Kind::knob, {1396, 198}, 0, 127, 0, 0},
    {"pot_1", Kind::knob, {1656, 198}, 0, 127, 0, 0},
    {"pot_3", Kind::knob, {1006, 532}, 0, 127, 0, 0},
    {"pot_4", Kind::knob, {1266, 532}, 0, 127, 0, 0},
    {"pot_6", Kind::knob, {1526, 532}, 0, 127, 0, 0},
    {"pot_7", Kind::knob, {1786, 532}, 0, 127, 0, 0},
    {"overlays_0", Kind::deepEditBackdrop, {100, 1048}, 0, 11, 0, 0},
    {"led_0", Kind::lamp, {290, 1006}, 0, 23, 1446, 0},
    {"led_1", Kind::lamp, {1040, 1006}, 0, 23, 1446, 0},
    {"led_2", Kind::lamp, {1790, 1006}, 0, 23, 1446, 1},
    {"assbtn_0", Kind::assignButton, {1430, 750}, 0, 127, 0, 0},
    {"assbtn_1", Kind::assignButton, {1690, 750}, 0, 127, 0, 0},
    {"tabs_0", Kind::tabs, {168, 988}, 0, 1, 0, 0},
};

// Whether the pedal has the control: the knobs it does not hide, as many lamps
// and assign buttons as its record gives; every pedal has the others.
bool isPresent(const Control& c, const HxPanelRecord& record)
{
    // Every control's name ends in its number: "pot_3", "led_2".
    const int number = std::atoi(std::strchr(c.name, '_') + 1);
    // The number in the name decides, not the place in the table, where pot_2 stands before pot_1.
    // A lampCount of 2 keeps led_0 and led_1 and drops led_2.
    switch (c.kind) {
    case Kind::knob:
        return record.hasKnob(number);
    case Kind::lamp:
        return number < record.lampCount;
    case Kind::assignButton:
        return number < record.assignButtonCount();
    default:
        return true;
    }
}

// The shared images of the front panel, formed once for the program.
struct SharedImages
{
    HxImageEntry knob{{}, HxImageRegistry::defaultsPath("Knoblarge")};
    HxImageEntry assign{{}, HxImageRegistry::defaultsPath("ButtonASSIGN")};
    HxImageEntry glyphs{{}, HxImageRegistry::defaultsPath("CharSetlarge94x112px")};
    HxImageEntry tabs{{}, HxImageRegistry::defaultsPath("Tabs")};
    HxImageEntry value{{}, HxImageRegistry::defaultsPath("PushknobVALUE")};
    HxImageEntry encoder{{}, HxImageRegistry::defaultsPath("KnobswitchTYPE")};
};

SharedImages& sharedImages()
{
    // Formed at the first call and kept until the program ends, so the addresses stay valid for
    // callers that hold them, and equal addresses mean the same image when frontPanelShownImages
    // looks for duplicates.
    static SharedImages images;
    return images;
}

HxImageEntry& productEntry(HxImageTableIndex first, HxFidPid_t fidPid)
{
    // The pointer is used without a test, so the fid/pid must have an entry in the table.
    // buildFrontPanelItems turns away a fid/pid without a panel record before it gets here.
    return *productImageEntry(first, fidPid);
}

// The kind picks the factory and the image, and the item is left as visible or hidden as it is to
// be when the window opens. Items that must follow it in the list go into extras; knobs use this
// for their expression overlay.
QGraphicsItem* makeControl(QGraphicsScene* scene, const Control& c, const HxDevGUIInfo& d,
                           QList<QGraphicsItem*>& extras)
{
    SharedImages& images = sharedImages();
    const HxFidPid_t fidPid = d.fidPid;
    switch (c.kind) {
    case Kind::normalPanel:
        return createKnobItem(scene, productEntry(imgNormalPanels, fidPid), c.pos, false);
    case Kind::extendedPanel: {
        auto* strip = createKnobItem(scene, productEntry(imgExtendedPanels, fidPid), c.pos, false);
        strip->setVisible(false);
        return strip;
    }
    case Kind::display: {
        auto* display = new HxDispItem(scene, nullptr);
        display->buildCells(images.glyphs, 6, 112, c.pos);
        return display;
    }
    case Kind::encoder: {
        auto* encoder = createEncoderItem(scene, images.encoder, c.pos, true);
        encoder->setHasPushButton(true);
        encoder->setFrameHeight(400);
        encoder->setData(10, QPoint(0, 1));
        return encoder;
    }
    case Kind::valueButton:
        return createButtonItem(scene, images.value, c.pos, false);
    case Kind::knob: {
        auto* knob = createKnobItem(scene, images.knob, c.pos, false);
        // The strip has fewer frames than the knob has values.
        knob->setStepCount(c.rangeMax - c.rangeMin + 1);
        // buildFrontPanelItems stamps the same name, but only after this function returns. Setting
        // it here means the knob is already named when createExpOverlay receives it.
        knob->setData(2, QString::fromLatin1(c.name));
        extras.append(createExpOverlay(scene, knob, d));
        return knob;
    }
    case Kind::deepEditBackdrop: {
        auto* backdrop =
            createKnobItem(scene, productEntry(imgDeepEditPanels, fidPid), c.pos, false);
        HxStripSettings settings;
        settings.value = 1.0;
        settings.frameHeight = 492;
        applyStripSettings(settings, backdrop)->setVisible(false);
        return backdrop;
    }
    case Kind::lamp: {
        auto* lamp = createLedItem(scene, productEntry(imgFootswitchLeds, fidPid), c.pos, false);
        lamp->setFrameHeight(60);
        lamp->setColourGroup(c.colourGroup);
        // HxFootswitchLamps::place reads these two keys to move the lamp between layouts. The
        // places differ only in height: led_1 stands at (1040, 1006) normally and at (1040, 1446)
        // in the extended layout.
        lamp->setData(8, c.pos);
        lamp->setData(7, QPointF(c.pos.x(), c.extendedY));
        return lamp;
    }
    case Kind::assignButton: {
        auto* button = createButtonItem(scene, images.assign, c.pos, false);
        button->setVisible(false);
        return button;
    }
    case Kind::tabs: {
        auto* tabs = createButtonItem(scene, images.tabs, c.pos, false);
        HxStripSettings settings;
        settings.value = 1.0;
        settings.frameHeight = 60;
        applyStripSettings(settings, tabs)->setVisible(false);
        return tabs;
    }
    }
    // Not reached by the kinds above, each of which returns from its own case. A new kind needs a
    // case too, since the caller uses the item without testing it for null.
    return nullptr;
}

// The image of a control of a kind shown when the window opens; null for
// the kinds that start hidden.
HxImageEntry* shownImage(Kind kind, HxFidPid_t fidPid)
{
    SharedImages& images = sharedImages();
    // Must agree with makeControl: a kind it hides with setVisible(false) returns null here. There
    // is no default case, so a compiler that checks enum switches can point out a kind that was
    // forgotten.
    switch (kind) {
    case Kind::normalPanel:
        return productImageEntry(imgNormalPanels, fidPid);
    case Kind::display:
        return &images.glyphs;
    case Kind::encoder:
        return &images.encoder;
    case Kind::valueButton:
        return &images.value;
    case Kind::knob:
        return &images.knob;
    case Kind::lamp:
        return productImageEntry(imgFootswitchLeds, fidPid);
    case Kind::extendedPanel:
    case Kind::deepEditBackdrop:
    case Kind::assignButton:
    case Kind::tabs:
        return nullptr;
    }
    return nullptr;
}

} // namespace

QVector<HxImageEntry*> frontPanelShownImages(HxFidPid_t fidPid)
{
    QVector<HxImageEntry*> shown;
    const HxPanelRecord* record = findPanelRecord(fidPid);
    if (!record) {
        return shown;
    }
    for (const Control& c : frontPanel) {
        HxImageEntry* entry = isPresent(c, *record) ? shownImage(c.kind, fidPid) : nullptr;
        // Controls of one kind share an image, so a pedal with seven knobs still lists the knob
        // image once, at the place of its first knob.
        if (entry && !shown.contains(entry)) {
            shown.append(entry);
        }
    }
    return shown;
}

QList<QGraphicsItem*> buildFrontPanelItems(QGraphicsScene* scene, const HxDevGUIInfo& d)
{
    QList<QGraphicsItem*> items;
    const HxPanelRecord* record = findPanelRecord(d.fidPid);
    if (!record) {
        return items;
    }
    for (const Control& c : frontPanel) {
        if (!isPresent(c, *record)) {
            continue;
        }
        QList<QGraphicsItem*> extras;
        QGraphicsItem* item = makeControl(scene, c, d, extras);
        // Read before the data is set and put back afterwards, so the item leaves the loop as
        // visible or hidden as makeControl made it.
        const bool visible = item->isVisible();
        item->setData(2, QString::fromLatin1(c.name));
        item->setData(5, d.name);
        // A minimum of -1 leaves key 9 unset, as for the two panels and the display; enc_0 gets
        // (0, 11).
        if (c.rangeMin >= 0) {
            item->setData(9, QPoint(c.rangeMin, c.rangeMax));
        }
        item->setVisible(visible);
        items.append(item);
        // Added straight after the item, which puts each overlay behind its own knob. The name,
        // device and range stamps above are not applied to these extras.
        items.append(extras);
    }
    return items;
}

HxDevItem* createDevicePanel(QGraphicsScene* scene, const HxDevGUIInfo& d)
{
    auto* window = new HxDevItem();
    window->setDescriptor(d);
    // Movable, selectable, focusable, sending geometry and scene position
    // changes; still a panel, so it can be the scene's active window.
    window->setFlags(QGraphicsItem::GraphicsItemFlags(0x10807));
    // Must come after setFlags, which replaces the whole set of flags and would clear this one.
    window->setFlag(QGraphicsItem::ItemIsPanel);
    // A fid/pid without a panel record gives an empty list here; the window is still made, added
    // to the scene and returned.
    window->setItems(buildFrontPanelItems(scene, d));
    window->setData(4, d.fidPid);
    window->setData(5, d.name);
    window->setData(2, d.deviceName);
    // Lets the knobs, buttons and other children receive their own mouse events instead of the
    // window taking them.
    window->setHandlesChildEvents(false);
    window->setNaturalWidth(window->boundingRect().width());
    scene->addItem(window);
    return window;
}
