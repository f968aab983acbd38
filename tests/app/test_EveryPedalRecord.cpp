// The checklist for adding a pedal: every pedal record, walked through every
// layer that reads it. A new pedal's record that misses a layer fails here,
// one test per layer, named after the pedal.

#include "app/HxStatPanel.h"
#include "devices/HxDeviceFactory.h"
#include "devices/HxDeviceFamily12.h"
#include "devices/HxEffectTables.h"
#include "devices/HxFam12GlobalParams.h"
#include "devices/HxPedalRecord.h"
#include "devices/HxPresetChecks.h"
#include "panel/HxDevItem.h"
#include "panel/HxEffectPanel.h"
#include "panel/HxFrontPanelBuilder.h"
#include "panel/HxImageRegistry.h"
#include "panel/HxImageTable.h"
#include "panel/HxPanelDescriptors.h"
#include "panel/HxPanelRecord.h"

#include "tests/app/AppTestSupport.h"
#include "tests/app/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <QPainter>
#include <QPixmapCache>
#include <QResource>
#include <QSet>
#include <QToolBar>

#include <string>

namespace {

HxDeviceConnection offlineConnection(const HxPedalRecord& pedal)
{
    return editorConnection(pedal.product.productId, false);
}

QSet<QString> itemNames(const HxDevItem& window)
{
    QSet<QString> names;
    for (const QGraphicsItem* item : window.children()) {
        names.insert(item->data(2).toString());
    }
    return names;
}

// The front-panel artwork, registered for one test and released after it,
// so that no other test finds it or its decoded images.
class EveryPedalRecord : public testing::TestWithParam<const HxPedalRecord*>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QResource::registerResource(QStringLiteral(KAVRI_RES_RCC))) << KAVRI_RES_RCC;
    }
    void TearDown() override
    {
        QPixmapCache::clear();
        QResource::unregisterResource(QStringLiteral(KAVRI_RES_RCC));
    }
    const HxPedalRecord& pedal() const { return *GetParam(); }
};

std::string pedalName(const testing::TestParamInfo<const HxPedalRecord*>& info)
{
    return info.param->product.productName;
}

} // namespace

// Found by its product id and by its key, and every part of it read by the
// device layer: the preset description, the model, the global settings.
TEST_P(EveryPedalRecord, DeviceRecordIsFoundAndReadByTheModelAndItsSettings)
{
    const HxPedalRecord& p = pedal();
    const int product = p.product.productId;
    EXPECT_EQ(p.model.key, makeFidPid(0x12, product));
    EXPECT_EQ(findPedalRecord(product), &p);
    EXPECT_EQ(findPedalRecordOfKey(p.model.key), &p);
    EXPECT_EQ(findProductRow(product), &p.product);
    EXPECT_EQ(findPedalModelTable(p.model.key), &p.model);

    const HxPresetDescription desc(product, 0x12);
    EXPECT_EQ(desc.productName, QString::fromLatin1(p.product.productName));
    EXPECT_EQ(desc.presetCount, p.product.presetCount);
    EXPECT_TRUE(isValidPresetSysex(desc, desc.defaultPreset()));

    const std::unique_ptr<HxDeviceBase> device = createDeviceModel(offlineConnection(p));
    const auto* model = dynamic_cast<HxDeviceFamily12*>(device.get());
    ASSERT_NE(model, nullptr) << "a factory is registered for the key";
    EXPECT_EQ(model->presetDescription().productName, desc.productName);

    // The global settings find the time mode at the record's index.
    HxFam12GlobalParams globals(desc);
    QByteArray dump = QByteArray::fromHex("F000015512006B1405");
    dump[5] = static_cast<char>(product);
    dump += QByteArray(20, '\0');
    dump[9 + p.editor.globalTimeModeIndex] = static_cast<char>(p.editor.secondsTimeMode);
    dump += QByteArray::fromHex("00F7");
    HxMidiData message(dump);
    message[29] = message.checksum(9, 20);
    ASSERT_LT(p.editor.globalTimeModeIndex, 20);
    ASSERT_TRUE(globals.setGlobalsDump(message));
    EXPECT_EQ(globals.timeMode(), p.editor.secondsTimeMode);
    EXPECT_NE(p.editor.secondsTimeMode, p.model.tempoTimeMode);
}

// One panel record per device record, in the same order, and every lookup
// of the panel layer answers from it.
TEST_P(EveryPedalRecord, PanelRecordBelongsToItAndFeedsThePanelLookups)
{
    const HxPedalRecord& p = pedal();
    const HxPanelRecord* panel = findPanelRecord(p.model.key);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(&panel->pedal, &p);
    size_t at = 0;
    while (at < pedalRecords().size() && pedalRecords()[at] != &p) {
        ++at;
    }
    ASSERT_LT(at, panelRecords().size());
    EXPECT_EQ(panelRecords()[at], panel) << "the panel records stand in the pedals' order";

    EXPECT_EQ(frontPanelFactory(p.model.key), panel->factory);
    HxDevGUIInfo d;
    ASSERT_TRUE(panelDescriptor(p.model.key, QStringLiteral("SN"), QStringLiteral("Pedal"), &d));
    EXPECT_EQ(d.fidPid, p.model.key);
    EXPECT_EQ(d.lampCount, panel->lampCount);
    EXPECT_EQ(d.assignButtonCount, p.effects.assignablePotCount);
    for (int type = 0; type <= d.typeCount; ++type) {
        EXPECT_NE(effectPanelRow(p.model.key, type), nullptr) << "deep-edit panel " << type;
    }
}

// Every image of the pedal's own is in the artwork file, in the image table's
// place for the pedal.
TEST_P(EveryPedalRecord, ArtworkHoldsEveryImageOfThePedal)
{
    const HxFidPid_t key = pedal().model.key;
    const struct
    {
        const char* kind;
        QString path;
        HxImageTableIndex first;
    } images[] = {
        {"normal", HxImageRegistry::normalPanelPath(key), imgNormalPanels},
        {"extended", HxImageRegistry::extendedPanelPath(key), imgExtendedPanels},
        {"lamps", HxImageRegistry::footswitchLedPath(key), imgFootswitchLeds},
        {"deep edit", HxImageRegistry::deepEditPanelPath(key), imgDeepEditPanels},
    };
    for (const auto& image : images) {
        SCOPED_TRACE(image.kind);
        EXPECT_FALSE(QImage(image.path).isNull()) << image.path.toStdString();
        const HxImageEntry* entry = productImageEntry(image.first, key);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->path, image.path);
    }
    if (findPanelRecord(key)->hasSteppedMarkers()) {
        EXPECT_FALSE(QImage(HxImageRegistry::markerLabelsTremPath(key)).isNull());
        EXPECT_FALSE(QImage(HxImageRegistry::markerLabelsTremWSPath(key)).isNull());
    }
    for (const HxImageEntry* entry : frontPanelShownImages(key)) {
        EXPECT_FALSE(QImage(entry->path).isNull()) << entry->path.toStdString();
    }
}

// The front panel the scene manager builds for the pedal has the knobs,
// lamps and assign buttons its records give, every deep-edit panel, and
// draws.
TEST_P(EveryPedalRecord, FrontPanelIsBuiltWithTheRecordsControlsAndDraws)
{
    const HxPedalRecord& p = pedal();
    const HxPanelRecord& panel = *findPanelRecord(p.model.key);
    PanelRig rig;
    HxMultiDev* gui = rig.open(offlineConnection(p));
    ASSERT_NE(gui, nullptr);
    EXPECT_EQ(gui->fidPid(), p.model.key);

    const QSet<QString> names = itemNames(*gui->window());
    for (int knob : {0, 1, 2, 3, 4, 6, 7}) {
        EXPECT_EQ(names.contains(QStringLiteral("pot_%1").arg(knob)), !p.model.isHiddenKnob(knob))
            << "knob " << knob;
    }
    for (int lamp = 0; lamp < 4; ++lamp) {
        EXPECT_EQ(names.contains(QStringLiteral("led_%1").arg(lamp)), lamp < panel.lampCount)
            << "lamp " << lamp;
    }
    for (int button = 0; button < 3; ++button) {
        EXPECT_EQ(names.contains(QStringLiteral("assbtn_%1").arg(button)),
                  button < p.effects.assignablePotCount)
            << "assign button " << button;
    }
    for (int type = 0; type <= gui->descriptor().typeCount; ++type) {
        EXPECT_NE(gui->effectPanel(type), nullptr) << "deep-edit panel " << type;
    }

    const QRectF area = gui->window()->sceneBoundingRect();
    QImage drawn(area.size().toSize() / 8, QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    QPainter painter(&drawn);
    rig.scene.render(&painter, drawn.rect(), area);
    painter.end();
    int covered = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            covered += qAlpha(drawn.pixel(x, y)) > 0 ? 1 : 0;
        }
    }
    EXPECT_GT(covered, drawn.width() * drawn.height() / 2) << "the backdrop is drawn";
}

// An offline editor over the pedal's front panel starts from the record's
// bank, and its status panel names the time as the pedal's display does.
TEST_P(EveryPedalRecord, EditorStartsFromTheBankAndSpeaksThePedalsTime)
{
    const HxPedalRecord& p = pedal();
    PanelRig rig;
    const HxDeviceConnection connection = offlineConnection(p);
    HxMultiDev* gui = rig.open(connection);
    ASSERT_NE(gui, nullptr);
    EditorUnderTest t(connection, gui);
    ASSERT_NE(t.editor->deviceModel(), nullptr);

    const HxMidiDataList_t presets = t.model()->allPresets();
    EXPECT_EQ(presets.size(), p.product.presetCount);
    for (const HxMidiData& preset : presets) {
        ASSERT_TRUE(isValidPresetSysex(t.desc(), preset)) << "the bank holds valid presets";
    }

    QStringList choices;
    for (const QAction* action : t.editor->statPanel()->displayModeBar()->actions()) {
        choices << action->text();
    }
    QStringList expected{QString::fromLatin1(p.editor.timeUnitText), QStringLiteral("NAME")};
    if (p.model.hasTempoMode()) {
        expected.prepend(QStringLiteral("BPM"));
    }
    EXPECT_EQ(choices, expected);

    t.editor->on_timeModeChanged(p.model.key, p.editor.secondsTimeMode);
    EXPECT_FALSE(t.editor->statPanel()->bpmMode());
    if (p.model.hasTempoMode()) {
        t.editor->on_timeModeChanged(p.model.key, p.model.tempoTimeMode);
        EXPECT_TRUE(t.editor->statPanel()->bpmMode());
    }
    EXPECT_TRUE(t.closeAndWait());
}

INSTANTIATE_TEST_SUITE_P(Pedals, EveryPedalRecord, testing::ValuesIn(pedalRecords()), pedalName);
