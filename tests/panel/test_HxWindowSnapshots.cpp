/*
 * Checks that window layouts can be saved under a number, stored in the settings and brought back.
 * Saving records the windows' state in one of ten maps and writes the whole store as a byte array;
 * restoring looks up each open window, sets most fields at once and lets the position glide. Tests
 * therefore have to call settle before they compare final positions. The fixture points QSettings
 * at a temporary folder, which lets one test end a rig and start another on the same stored data.
 * The store is also tested alone, for its byte layout and for refusing damaged data.
 */
#include "panel/HxWindowSnapshotStore.h"
#include "tests/panel/SceneRig.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PrivateSettings.h"

#include <gtest/gtest.h>

#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QGraphicsTextItem>
#include <QSettings>

namespace {

const QString snapshotsKey = QStringLiteral("WindowSnapshots");

// Every test gets a settings store of its own; the program's goes back after.
struct WindowSnapshots : ::testing::Test
{
    void SetUp() override
    {
        // Where settings are files, the name has the form base/organisation/application.conf, and
        // setPath wants the base, hence one step up. This must be read before usePrivateSettings
        // changes the path.
        QDir organisation = QFileInfo(QSettings().fileName()).absoluteDir();
        organisation.cdUp();
        previous = organisation.absolutePath();
        dir = usePrivateSettings(QStringLiteral("KavriTests"));
    }
    void TearDown() override
    {
        // setPath affects QSettings objects created afterwards. It runs before the fixture's
        // members are destroyed, so the path is back before the temporary folder is removed.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, previous);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, previous);
    }
    static QByteArray stored() { return QSettings().value(snapshotsKey).toByteArray(); }

    QString previous;
    // Owns the temporary folder; it has to live as long as the test uses the settings.
    std::unique_ptr<QTemporaryDir> dir;
};

struct WindowState
{
    QPointF pos;
    QRectF sceneRect;
    QTransform transform;
    double scale;
    double z;
    bool expanded;
    bool operator==(const WindowState& o) const
    {
        // Scale and z are compared with no tolerance; Qt's own comparison of points and rectangles
        // allows a tiny rounding difference.
        return pos == o.pos && sceneRect == o.sceneRect && transform == o.transform &&
               scale == o.scale && z == o.z && expanded == o.expanded;
    }
};

WindowState stateOf(const HxMultiDev* dev)
{
    // The scene rectangle depends on position, scale, transform and layout together, so it also
    // catches an error in how they combine.
    const HxDevItem* w = dev->window();
    return {w->pos(),    w->sceneBoundingRect(), w->transform(), w->scale(),
            w->zValue(), dev->isExpanded()};
}

// GoogleTest prints a failed comparison with this. The scene rectangle and the rest of the
// transform are compared but not printed.
std::ostream& operator<<(std::ostream& os, const WindowState& s)
{
    return os << "pos (" << s.pos.x() << ", " << s.pos.y() << ") scale " << s.scale << " z " << s.z
              << " m11 " << s.transform.m11() << " expanded " << s.expanded;
}

bool hasFailMark(const QGraphicsScene& scene)
{
    for (QGraphicsItem* item : scene.items()) {
        if (auto* text = dynamic_cast<QGraphicsTextItem*>(item)) {
            if (text->toPlainText() == QLatin1String("FAIL")) {
                return true;
            }
        }
    }
    return false;
}

TEST_F(WindowSnapshots, SavingWithNoWindowsShowsFailAndStoresTenEmptyMaps)
{
    SceneRig rig;
    for (int number : {0, 10}) {
        rig.ctrl->saveSnapshot(number);
        EXPECT_TRUE(hasFailMark(rig.scene)) << number;
        // The mark has to go before the next round, or the next check would find the old one.
        ASSERT_TRUE(pumpUntil([&] { return !hasFailMark(rig.scene); }, 2000)) << number;
        QByteArray expected;
        QDataStream out(&expected, QIODevice::WriteOnly);
        // Three 4-byte numbers make the 12-byte head, the last being the number of maps. Ten empty
        // maps follow as a zero count of 4 bytes each, 52 bytes in total.
        out << qint32(87314) << qint32(1) << qint32(10);
        for (int i = 0; i < 10; ++i) {
            out << quint32(0);
        }
        EXPECT_EQ(stored().size(), 12 + 10 * 4);
        EXPECT_EQ(stored(), expected);
    }
    rig.openSeveral(1);
    // The maps are numbered 0 to 9, so 10 names none of them and nothing may start to move, even
    // with a window open.
    rig.ctrl->restoreSnapshot(10);
    EXPECT_FALSE(rig.ctrl->isAnimating());
}

// Windows at x = 0 and y = 0 count like any other, and every field comes back
// exactly: a glide for the position, the rest at once.
TEST_F(WindowSnapshots, RoundTripPutsEveryWindowBackExactlyIncludingAtZero)
{
    QList<WindowState> saved;
    {
        SceneRig rig;
        const QList<HxMultiDev*> devices = rig.openSeveral(3);
        // As in the program, where every window has been arranged once.
        rig.ctrl->arrange(HxMultiDevCtrl::alignRow);
        ASSERT_TRUE(rig.settle());
        devices.at(0)->window()->setPos(0, 0);
        devices.at(1)->window()->setPos(0, 212.5);
        devices.at(1)->toggelExpandedGUI();
        HxDevItem* third = devices.at(2)->window();
        third->setPos(333.25, 0);
        // Scale and transform are separate properties of a graphics item and multiply to 0.48
        // here; both have to be saved.
        third->setScale(0.8);
        third->setTransform(QTransform::fromScale(0.6, 0.6));
        third->setZValue(7);
        for (HxMultiDev* d : devices) {
            saved << stateOf(d);
        }
        rig.ctrl->saveSnapshot(2);
        EXPECT_EQ(rig.ctrl->captureSnapshot(2).size(), 3);

        // Moves the windows and folds the second one again, so that the restore has something to
        // undo.
        rig.ctrl->arrange(HxMultiDevCtrl::alignRow);
        ASSERT_TRUE(rig.settle());
        devices.at(1)->toggelExpandedGUI();
        rig.ctrl->restoreSnapshot(2);
        EXPECT_TRUE(rig.ctrl->isAnimating());
        EXPECT_TRUE(devices.at(1)->isExpanded()) << "the layout switches before the move";
        EXPECT_EQ(third->transform(), saved.at(2).transform) << "at once";
        EXPECT_EQ(third->zValue(), 7);
        ASSERT_TRUE(rig.settle());
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(stateOf(devices.at(i)), saved.at(i)) << "window " << i;
        }
        const HxDevItem* expanded = devices.at(1)->window();
        EXPECT_EQ(expanded->shapeRect(), expanded->expandedStrip()->mapRectToParent(
                                             expanded->expandedStrip()->boundingRect()));
    }
    // A later run reads the stored snapshots and finds the same pedals again.
    SceneRig rig;
    const QList<HxMultiDev*> devices = rig.openSeveral(3);
    rig.ctrl->arrange(HxMultiDevCtrl::alignRow);
    ASSERT_TRUE(rig.settle());
    rig.ctrl->restoreSnapshot(2);
    ASSERT_TRUE(rig.settle());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(stateOf(devices.at(i)), saved.at(i)) << "window " << i << " after reading";
    }
}

TEST_F(WindowSnapshots, RestoringAnEmptySnapshotMovesNothingAndItsLookupsAreStoredLater)
{
    SceneRig rig;
    const QList<HxMultiDev*> devices = rig.openSeveral(2);
    devices.at(1)->window()->setPos(40, 50);
    const WindowState before = stateOf(devices.at(1));
    {
        LogCapture log(LogCapture::HxlibOn);
        rig.ctrl->restoreSnapshot(5);
        // One message for each of the two windows looked up in the empty map.
        EXPECT_EQ(log.texts().count(QStringLiteral("key was not found")), 2);
    }
    EXPECT_FALSE(rig.ctrl->isAnimating());
    EXPECT_EQ(stateOf(devices.at(1)), before);

    rig.ctrl->saveSnapshot(0);
    HxWindowSnapshotStore read;
    ASSERT_TRUE(read.fromByteArray(stored()));
    EXPECT_EQ(read.map(0).size(), 2);
    // Looking up a missing window leaves a default record in the map, and saving snapshot 0 writes
    // all ten maps, so both of these reach the settings.
    const HxWindowSnapshotMap lookups = read.map(5);
    ASSERT_EQ(lookups.size(), 2);
    for (const HxWindowSnapshot& record : lookups) {
        EXPECT_FALSE(record.isValid());
        EXPECT_TRUE(record.key.isEmpty());
    }
}

TEST_F(WindowSnapshots, StoredFormHasTheEntriesFromTheGreatestKeyDown)
{
    HxWindowSnapshotStore store;
    HxWindowSnapshot record;
    record.key = QStringLiteral("A");
    record.sceneRect = QRectF(0, 0, 10, 20);
    record.expanded = true;
    record.transform = QTransform(1, 2, 3, 4, 5, 6, 7, 8, 9);
    store.map(3).insert(QStringLiteral("A"), record);
    record.key = QStringLiteral("B");
    store.map(3).insert(QStringLiteral("B"), record);
    const QByteArray data = store.toByteArray();

    // A string takes 4 bytes of length and 2 per character, a rectangle four doubles and a
    // transform nine. The sum is 347 bytes, and with two 6-byte map keys the data has 52 + 2 x 353
    // = 758. A field added to the record changes this sum and the stored format.
    const int recordBytes = (4 + 2) + 4 * 8 + 1 + 2 * 8 + 2 * 4 * 8 + 2 * 8 + 3 * 8 + 8 + 9 * 8 +
                            2 * 4 * 8 + 2 * 2 * 8 + 8 + 4;
    EXPECT_EQ(data.size(), 12 + 10 * 4 + 2 * ((4 + 2) + recordBytes));
    QDataStream in(data);
    qint32 head[3];
    // Maps 0 to 2 are empty, so their counts stand next to each other and the number read after
    // them belongs to map 3.
    quint32 counts[3];
    in >> head[0] >> head[1] >> head[2] >> counts[0] >> counts[1] >> counts[2];
    quint32 count = 0;
    QString firstKey;
    in >> count >> firstKey;
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(firstKey, QStringLiteral("B"));

    HxWindowSnapshotStore back;
    ASSERT_TRUE(back.fromByteArray(data));
    EXPECT_EQ(back.map(3).keys(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_EQ(back.map(3).value(QStringLiteral("A")).transform, record.transform);
    EXPECT_TRUE(back.map(3).value(QStringLiteral("A")).expanded);
}

TEST_F(WindowSnapshots, DamagedStoredSnapshotsAreRefusedWhole)
{
    HxWindowSnapshotStore store;
    HxWindowSnapshot record;
    record.key = QStringLiteral("SN1Drevon");
    record.sceneRect = QRectF(0, 0, 10, 20);
    store.map(0).insert(record.key, record);
    const QByteArray good = store.toByteArray();

    // Overwrites four bytes in a copy. Offset 0 is the marker, 4 the format, 8 the number of maps
    // and 12 the entry count of the first map.
    auto withInt = [&good](int at, qint32 value) {
        QByteArray data = good;
        QDataStream out(&data, QIODevice::ReadWrite);
        out.device()->seek(at);
        out << value;
        return data;
    };
    struct Case
    {
        const char* name;
        QByteArray data;
    };
    const Case cases[] = {
        {"another marker", withInt(0, 87315)},
        {"another format", withInt(4, 2)},
        {"nine maps", withInt(8, 9)},
        {"a count past the end", withInt(12, 0x7FFFFFFF)},
        {"cut short", good.left(good.size() - 1)},
        {"a byte too many", good + QByteArray(1, '\0')},
        {"nothing", QByteArray()},
    };
    for (const Case& c : cases) {
        HxWindowSnapshotStore target;
        // The good data fills map 0 and this entry sits in map 4, so both a half-finished read and
        // an early clearing would show.
        target.map(4).insert(QStringLiteral("kept"), record);
        EXPECT_FALSE(target.fromByteArray(c.data)) << c.name;
        EXPECT_EQ(target.map(4).size(), 1) << c.name << ": nothing changed";
        EXPECT_TRUE(target.map(0).isEmpty()) << c.name;
    }

    // The first key's text starts at byte 12 + 4 + 4 = 20 and takes 18 bytes, so the cut at 30
    // falls inside it. The bytes are stored and the log capture is on before the rig exists.
    QSettings().setValue(snapshotsKey, good.left(30));
    LogCapture log;
    SceneRig rig;
    EXPECT_FALSE(rig.ctrl->readSnapshots());
    EXPECT_TRUE(log.texts().contains(QStringLiteral("Ignoring damaged window snapshots")));
}

TEST_F(WindowSnapshots, ClosingAWindowWhileItGlidesBackNeverTouchesItAgain)
{
    SceneRig rig;
    const QList<HxMultiDev*> devices = rig.openSeveral(3);
    for (int i = 0; i < 3; ++i) {
        devices.at(i)->window()->setPos(100.5 * i, 0);
    }
    rig.ctrl->saveSnapshot(1);
    rig.ctrl->arrange(HxMultiDevCtrl::alignRow);
    ASSERT_TRUE(rig.settle());
    rig.ctrl->focusDevice(devices.at(2));
    rig.ctrl->restoreSnapshot(1);
    ASSERT_TRUE(rig.ctrl->isAnimating());

    QPointer<HxDevItem> deleted = devices.at(0)->window();
    rig.ctrl->closeDevice(devices.at(0));
    // Runs the pending deletions now, while the glide is still going, so the first window is
    // really gone before the next step.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(deleted.isNull());
    HxDevItem* kept = devices.at(1)->window();
    rig.ctrl->closeDevice(devices.at(1));
    // Read right after closing in mid-glide; an animation still holding this window would have
    // moved it on by the end of settle.
    const QPointF frozen = kept->pos();
    ASSERT_TRUE(rig.settle());
    EXPECT_EQ(kept->pos(), frozen);
    // The window left open still arrives, at 100.5 x 2 = 201.
    EXPECT_EQ(devices.at(2)->window()->pos(), QPointF(201, 0));
}

} // namespace
