// The checklist for adding a pedal: every pedal record, walked through every
// layer that reads it. A new pedal's record that misses a layer fails here,
// one test per layer, named after the pedal.

#include "app/HxOfflineDevice.h"
#include "app/HxStatPanel.h"
#include "app/MdiMainWindow.h"
#include "cmn/qt/qcmn/HxProjTreeModel.h"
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
#include "rvk/fwupdate/HxDeviceDetails.h"
#include "rvk/fwupdate/HxDeviceUpdaterMgr.h"
#include "rvk/fwupdate/HxTestFirmware.h"

#include "tests/app/AppTestSupport.h"
#include "tests/app/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QResource>
#include <QSet>
#include <QTemporaryDir>
#include <QToolBar>

#include <algorithm>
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

// The identity reply of the pedal running the given three-digit firmware number.
HxDeviceConnection connectionRunning(const HxPedalRecord& pedal, int firmware)
{
    HxMidiData reply;
    const QByteArray version = QByteArray::number(firmware).rightJustified(4, '0');
    reply.format(QStringLiteral("F0 7E 00 06 02 00 01 55 12 00 VV 00 CSTR F7"),
                 pedal.product.productId, version.constData());
    HxDeviceConnection connection;
    connection.setIdentityFromReply(reply);
    return connection;
}

QAction* actionNamed(const QWidget& window, const QString& text)
{
    for (QAction* action : window.findChildren<QAction*>()) {
        if (action->text() == text) {
            return action;
        }
    }
    return nullptr;
}

QMenu* offlineSubmenu(const MdiMainWindow& window)
{
    for (const QAction* menu : window.menuBar()->actions()) {
        if (!menu->menu()) {
            continue;
        }
        for (const QAction* entry : menu->menu()->actions()) {
            if (entry->menu() && entry->text() == QLatin1String("New &Offline Device")) {
                return entry->menu();
            }
        }
    }
    return nullptr;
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
    bool stepped = false;
    for (int type = 0; type <= d.typeCount; ++type) {
        const HxEffectPanelRow* row = effectPanelRow(p.model.key, type);
        EXPECT_NE(row, nullptr) << "deep-edit panel " << type;
        stepped = stepped || (row && row->stepped);
    }
    EXPECT_EQ(stepped, panel->hasSteppedMarkers())
        << "a stepped deep-edit panel has marker labels of its own";
}

// The image table keeps one place for stepped marker labels.
TEST(EveryPedalRecordTogether, AtMostOnePedalHasSteppedMarkerLabels)
{
    int stepped = 0;
    for (const HxPanelRecord* panel : panelRecords()) {
        stepped += panel->hasSteppedMarkers() ? 1 : 0;
    }
    EXPECT_LE(stepped, 1);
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

// The firmware update takes the pedal's details, the firmware it requires and
// the word of its test images from the record; the device name finds the
// record, so no pedal's name may hold an earlier pedal's.
TEST_P(EveryPedalRecord, FirmwareUpdateReadsItsDetailsRequirementAndTestImages)
{
    const HxPedalRecord& p = pedal();
    const QString name = QLatin1String(p.product.productName);
    EXPECT_EQ(findPedalRecordNamedIn(name), &p);

    const int required = p.shell.requiredFirmware;
    // Below the 999 of an unknown product, and three digits for its "v1.84".
    ASSERT_GE(required, 100);
    ASSERT_LT(required, 999);
    const HxDeviceConnection below = connectionRunning(p, required - 1);
    const HxDeviceConnection atIt = connectionRunning(p, required);
    EXPECT_TRUE(HxDeviceUpdaterMgr::isKnownProduct(atIt));
    EXPECT_EQ(HxDeviceUpdaterMgr::requiredFwVersion(atIt), required);
    EXPECT_TRUE(HxDeviceUpdaterMgr::needsUpdate(below));
    EXPECT_FALSE(HxDeviceUpdaterMgr::needsUpdate(atIt));
    EXPECT_EQ(HxDeviceUpdaterMgr::statusText(below),
              QStringLiteral("Current v%1 (Kavri requires v%2+)").arg(required - 1).arg(required));
    EXPECT_TRUE(HxDeviceUpdaterMgr::knownMemberCodes().contains(quint16(p.product.productId)));

    HxDeviceDetails details;
    details.fill(atIt.midiIdentity().reply(), atIt.deviceName());
    EXPECT_EQ(details.name, name);
    EXPECT_EQ(details.identity.memberId(), p.product.productId);
    EXPECT_EQ(details.presetCount, p.product.presetCount);
    EXPECT_EQ(details.presetsPerRow, p.product.presetsPerBank);
    EXPECT_EQ(details.imagePath, QLatin1String(p.shell.updateImage));
    initKavriResources();
    EXPECT_FALSE(QPixmap(details.imagePath).isNull()) << p.shell.updateImage;

    // Among every pedal's test images, the pedal finds its own.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const HxPedalRecord* other : pedalRecords()) {
        QFile image(QDir(dir.path())
                        .filePath(QLatin1String(other->shell.testFirmwareWord) +
                                  QStringLiteral(" 1v00.syx")));
        ASSERT_TRUE(image.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(HxTestFirmware::productWord(name), QLatin1String(p.shell.testFirmwareWord));
    EXPECT_EQ(QFileInfo(HxTestFirmware::find(dir.path(), name)).fileName(),
              QLatin1String(p.shell.testFirmwareWord) + QStringLiteral(" 1v00.syx"));
}

// The main window's "New … Collection" and "Offline …" actions come from the
// record: texts, shortcuts, icon, place in the menu, and what they make.
TEST_P(EveryPedalRecord, MainWindowHasItsNewCollectionAndOfflineActions)
{
    const HxPedalRecord& p = pedal();
    const QString name = QLatin1String(p.product.productName);
    const QString letter = QLatin1String(p.shell.shortcutLetter);
    AppTestFolders folders;
    WorkingFolder working{true};
    initKavriResources();
    MdiMainWindow window;
    showStarted(window);

    QAction* collection = actionNamed(window, name + QStringLiteral(" Collection"));
    ASSERT_NE(collection, nullptr);
    EXPECT_EQ(collection->shortcut(), QKeySequence(QStringLiteral("Ctrl+N, ") + letter));
    EXPECT_EQ(collection->statusTip(), QStringLiteral("Create a new preset bundle"));
    // In no menu: the window holds it so that its chord answers.
    EXPECT_TRUE(window.actions().contains(collection));
    HxProjTreeModel* model = window.collectionModel();
    const int rows = model->rowCount();
    collection->trigger();
    ASSERT_EQ(model->rowCount(), rows + 1);
    const HxMidiDataList_t presets = model->collectionPresets(model->nodeAt(model->index(rows, 0)));
    ASSERT_EQ(presets.size(), 1);
    EXPECT_EQ(presets.first()[5], p.product.productId);

    // The submenu lists the pedals in record order.
    QMenu* submenu = offlineSubmenu(window);
    ASSERT_NE(submenu, nullptr);
    const auto& pedals = pedalRecords();
    const int index = int(std::find(pedals.begin(), pedals.end(), &p) - pedals.begin());
    ASSERT_EQ(submenu->actions().size(), int(pedals.size()));
    QAction* offline = submenu->actions().at(index);
    EXPECT_EQ(offline->text(), QStringLiteral("Offline ") + name);
    EXPECT_EQ(offline->shortcut(), QKeySequence(QStringLiteral("Ctrl+") + letter));
    EXPECT_EQ(offline->statusTip(), QStringLiteral("Create offline %1 editor").arg(name));
    EXPECT_TRUE(QFile::exists(QLatin1String(p.shell.offlineIcon))) << p.shell.offlineIcon;
    EXPECT_FALSE(offline->icon().isNull());

    // Its editor is the pedal's, keyed by the pedal's offline serial text.
    offline->trigger();
    ASSERT_EQ(window.editors().size(), 1);
    EXPECT_TRUE(window.editors().firstKey().startsWith(QLatin1String(p.shell.offlineSerialPrefix) +
                                                       QStringLiteral("0000")))
        << window.editors().firstKey().toStdString();
    EXPECT_EQ(window.editors().first()->deviceName(), name);
    window.close();
}

INSTANTIATE_TEST_SUITE_P(Pedals, EveryPedalRecord, testing::ValuesIn(pedalRecords()), pedalName);

// A letter a new pedal takes from another action would leave both keys dead.
TEST(EveryPedalRecordTogether, NoTwoActionsShareAShortcut)
{
    AppTestFolders folders;
    WorkingFolder working{true};
    MdiMainWindow window;
    QMap<QString, QString> holders;
    for (const QAction* action : window.findChildren<QAction*>()) {
        for (const QKeySequence& key : action->shortcuts()) {
            const QString text = key.toString(QKeySequence::PortableText);
            EXPECT_FALSE(holders.contains(text))
                << text.toStdString() << " held by " << holders.value(text).toStdString() << " and "
                << action->text().toStdString();
            holders.insert(text, action->text());
        }
    }
}

// Two pedals with one prefix would give their offline editors one key; a boot
// code is asked for the pedals in record order.
TEST(EveryPedalRecordTogether, OfflineSerialTextsAndBootCodeMembersFollowTheRecords)
{
    HxOfflineDevice offline;
    QSet<QString> prefixes;
    QList<quint16> members;
    for (const HxPedalRecord* pedal : pedalRecords()) {
        const HxDeviceConnection con =
            HxOfflineDevice::buildIdentityReply(quint8(pedal->product.productId), 0, 0x12, "0999");
        const QString prefix = QLatin1String(pedal->shell.offlineSerialPrefix);
        EXPECT_EQ(offline.nextSerialText(con), prefix + QStringLiteral("0000"));
        EXPECT_EQ(offline.nextSerialText(con), prefix + QStringLiteral("0001"));
        prefixes.insert(prefix);
        members.append(quint16(pedal->product.productId));
    }
    EXPECT_EQ(prefixes.size(), int(pedalRecords().size()));
    EXPECT_EQ(HxDeviceUpdaterMgr::knownMemberCodes(), members);
}
