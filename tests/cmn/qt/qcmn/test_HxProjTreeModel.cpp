/*
 * Checks the collection tree's model and its nodes without a view. The model has an invisible
 * root, collections below it and presets below those, with two columns at each level. The tests
 * add collections, read them back through indexes and roles, and follow names, paths and bytes
 * through renames and inserts. Drag data is decoded again to show that the stream, text and files
 * carry the same presets.
 */
#include <gtest/gtest.h>

#include "CollectionFixture.h"
#include "cmn/qt/qcmn/HxFileSource.h"
#include "cmn/qt/qcmn/HxPresetStream.h"
#include "cmn/qt/qcmn/HxProjTreeItem.h"
#include "devices/HxPresetChecks.h"
#include "tests/support/LogCapture.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QMimeData>
#include <QSize>
#include <QUrl>

TEST(HxProjTreeModel, TwoLevelsUnderAnInvisibleRoot)
{
    TreeWithStack t;
    t.model.addCollection(QStringLiteral("/docs/Live.syx"), namedPresets(1, "D", 3), true);
    t.model.addCollection(QStringLiteral("/docs/Mod.syx"), namedPresets(2, "K", 2), true);
    // Adds a third, empty collection, which the row counts below include.
    t.model.insertRows(2, 1);

    EXPECT_EQ(t.model.rowCount(), 3);
    EXPECT_EQ(t.model.columnCount(), 2);
    EXPECT_EQ(t.model.columnCount(t.preset(0, 1)), 2);
    EXPECT_EQ(t.model.rowCount(t.collection(0)), 3);
    EXPECT_EQ(t.model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Details"));

    // Collections hang under the root, presets under column 0 of their collection.
    EXPECT_FALSE(t.model.parent(t.collection(1)).isValid());
    EXPECT_EQ(t.model.parent(t.preset(1, 1)), t.collection(1));
    // Only column 0 has children, so the details cell of a collection yields no index, and neither
    // does a row past the end.
    EXPECT_FALSE(t.model.index(0, 0, t.model.index(1, 1)).isValid());
    EXPECT_FALSE(t.model.index(5, 0).isValid());

    // The shown name is the path without folder and extension. Column 1 gives the device for a
    // collection and the effect type, in capitals, for a preset.
    EXPECT_EQ(t.model.data(t.collection(0)).toString(), QStringLiteral("Live"));
    EXPECT_EQ(t.model.data(t.model.index(1, 1)).toString(), QStringLiteral("Kelvane"));
    EXPECT_EQ(t.model.data(t.preset(0, 2)).toString(), QStringLiteral("D 2"));
    const HxPresetDescription drevon = descriptionOf(1);
    const QString type = drevon.effectTypeNames.at(2);
    EXPECT_EQ(t.model.data(t.model.index(2, 1, t.collection(0))).toString(), type.toUpper());
    // What Qt::UserRole returns depends on the level: the full path for a collection, the bytes as
    // spaced hex for a preset. The role after it lists a collection's presets.
    EXPECT_EQ(t.model.data(t.collection(0), Qt::UserRole).toString(),
              QStringLiteral("/docs/Live.syx"));
    EXPECT_EQ(t.model.data(t.preset(0, 0), Qt::UserRole).toString(),
              t.presetsOf(0).first().toHexString(' '));
    EXPECT_EQ(t.model.data(t.collection(1), Qt::UserRole + 1).toList().size(), 2);
    EXPECT_FALSE(t.model.data(t.collection(0), Qt::BackgroundRole).isValid());
    EXPECT_TRUE(t.model.flags(t.collection(0)).testFlag(Qt::ItemIsEditable));
    EXPECT_FALSE(t.model.flags(t.model.index(0, 1)).testFlag(Qt::ItemIsEditable));

    // Nodes by pointer: only the two levels are found.
    HxProjTreeItem stray(QVector<QVariant>{1, 2}, nullptr);
    EXPECT_FALSE(t.model.indexOfItem(&stray).isValid());
    EXPECT_EQ(t.model.indexOfItem(t.model.nodeAt(t.preset(1, 1))), t.preset(1, 1));
    EXPECT_EQ(t.model.nodeAt(QModelIndex())->childCount(), 3);
}

TEST(HxProjTreeItem, InsertPresetsKeepsOnlyValidOnes)
{
    LogCapture log;
    const HxPresetDescription drevon = descriptionOf(1);
    HxMidiDataList_t three = namedPresets(1, "P", 3);
    // The change spoils the middle preset but keeps the byte within seven bits. The constructor
    // then drops only that one, so source presets 0 and 2 become children 0 and 1.
    three[1][100] = static_cast<quint8>((three[1].at(100) + 1) & 0x7F);
    HxProjTreeItem collection(QStringLiteral("./c"), three, nullptr);
    ASSERT_EQ(collection.childCount(), 2);
    EXPECT_EQ(collection.child(0)->presetData(), three.at(0));
    EXPECT_EQ(collection.child(1)->presetData(), three.at(2));
    EXPECT_EQ(log.count(QStringLiteral("Rejecting invalid preset data: ")), 1);

    // One past the last child appends; one further is refused.
    const HxMidiData extra = makePreset(drevon, 9, QStringLiteral("EXTRA"));
    EXPECT_TRUE(collection.insertPresets({extra}, drevon, 2));
    EXPECT_EQ(collection.child(2)->presetData(), extra);
    // The collection now has three children, so 3 would still append and 4 would leave a gap.
    EXPECT_FALSE(collection.insertPresets({extra}, drevon, 4));
    EXPECT_TRUE(log.has(QStringLiteral("childCount < position: 3 < 4")));
    EXPECT_EQ(collection.childCount(), 3);

    // A name of blanks leaves the preset as it was.
    HxProjTreeItem* node = collection.child(0);
    EXPECT_FALSE(node->setData(0, QStringLiteral("   ")));
    EXPECT_EQ(node->presetData(), three.at(0));
    // Names are stored in capitals; trimming lets the comparison ignore blanks around the name.
    // The renamed preset must still pass the full validity check, so a rename has to leave
    // consistent data behind.
    EXPECT_TRUE(node->setData(0, QStringLiteral("new name")));
    EXPECT_EQ(drevon.presetName(node->presetData()).trimmed(), QStringLiteral("NEW NAME"));
    EXPECT_TRUE(isValidPresetSysex(drevon, node->presetData()));

    // Another pedal's preset is refused, and so is a preset for a collection.
    EXPECT_FALSE(node->setPresetData(makePreset(descriptionOf(2), 1)));
    EXPECT_TRUE(log.has(QStringLiteral("Given preset data product byte mismatch: This Node: 1 "
                                       "preset: 2")));
    EXPECT_FALSE(collection.setPresetData(extra));
    EXPECT_TRUE(log.has(QStringLiteral("Node type mismatch: is HxProjTreeItem::PresetFile needs to "
                                       "be 'HxProjTreeItem::PresetData'")));

    // A collection of nothing: its name, no icon, no details, no children.
    HxProjTreeItem empty(QStringLiteral("/x/Empty One.syx"), {}, nullptr);
    EXPECT_EQ(empty.data(0).toString(), QStringLiteral("Empty One"));
    EXPECT_TRUE(empty.iconPath().isEmpty());
    EXPECT_FALSE(empty.data(1).isValid());
    EXPECT_EQ(empty.childCount(), 0);

    QString text;
    // 7 is cast in to reach the operator's fallback for unknown values. The temporary QDebug is
    // destroyed at the end of the statement, so the string is complete when it is checked.
    QDebug(&text) << HxProjTreeItem::NodeType(7);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Unknown enum, check the operator<< here: ")));
}

TEST(HxProjTreeModel, CollectionPathsStayUnique)
{
    TreeWithStack t;
    const QString docs = QStringLiteral("/docs/Auto Save.syx");
    t.model.addCollection(docs, namedPresets(1, "A", 1), true);
    // A path already in use gets a number before its extension, counting from 2, and the shown
    // name follows the path.
    t.model.addCollection(docs, namedPresets(1, "B", 1), true);
    t.model.addCollection(docs, namedPresets(1, "C", 1), true);
    EXPECT_EQ(t.names(), QStringList({QStringLiteral("Auto Save"), QStringLiteral("Auto Save (2)"),
                                      QStringLiteral("Auto Save (3)")}));
    EXPECT_EQ(t.model.data(t.collection(1), Qt::UserRole).toString(),
              QStringLiteral("/docs/Auto Save (2).syx"));

    // Renaming keeps the folder, drops the extension and stays unique.
    ASSERT_TRUE(t.model.setData(t.collection(2), QStringLiteral("Live")));
    EXPECT_EQ(t.model.data(t.collection(2), Qt::UserRole).toString(), QStringLiteral("/docs/Live"));
    // The rename meets the path just given to the other collection, so it is numbered in the same
    // way as an added one.
    ASSERT_TRUE(t.model.setData(t.collection(1), QStringLiteral("Live")));
    EXPECT_EQ(t.model.data(t.collection(1)).toString(), QStringLiteral("Live (2)"));
    // With paths as keys, two equal ones would merge into one entry; three entries mean that all
    // paths differ.
    EXPECT_EQ(t.model.presetFilesMap(t.model.nodeAt(QModelIndex())).size(), 3);
}

TEST(HxProjTreeModel, SizeHintsFollowTheFontAndTheIcon)
{
    TreeWithStack t;
    // The width hint is measured with these metrics, so the test builds its own from the same
    // default font and compares against them.
    t.model.setFontMetrics(QFontMetrics(QFont()));
    t.model.addCollection(QStringLiteral("./W"), namedPresets(1, "P", 1), true);
    t.model.insertRows(1, 1);
    const QFontMetrics metrics{QFont()};
    const QSize hint = t.model.data(t.collection(0), Qt::SizeHintRole).toSize();
    EXPECT_EQ(hint.width(), metrics.horizontalAdvance(QStringLiteral("W")));
    // The row is as high as the taller of the font and 20 pixels, so a small font cannot squeeze
    // the icon.
    EXPECT_EQ(hint.height(), qMax(metrics.height(), 20));
    EXPECT_FALSE(t.model.data(t.collection(1), Qt::SizeHintRole).isValid());
}

TEST(HxProjTreeModel, DragDataOfCollectionsAndPresets)
{
    TreeWithStack t;
    const HxMidiDataList_t three = namedPresets(3, "O", 3);
    t.model.addCollection(QStringLiteral("/docs/Hall Set.syx"), three, true);
    // The selection holds the collection, its details cell and one of its presets. The details
    // cell is the same row again and must not add the collection twice.
    std::unique_ptr<QMimeData> mime(
        t.model.mimeData({t.collection(0), t.model.index(0, 1), t.preset(0, 1)}));

    QList<HxPresetStreamItem> items;
    ASSERT_TRUE(HxPresetStream::read(mime->data(HxPresetStream::mimeType), 100, items));
    // Three presets come from the collection and one from the preset selected by itself, so preset
    // 1 appears twice. The position is the row within the collection, with column 0.
    ASSERT_EQ(items.size(), 4);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(items.at(i).preset, three.at(i));
        EXPECT_EQ(items.at(i).position, QPoint(i, 0));
    }
    EXPECT_EQ(items.at(3).preset, three.at(1));
    EXPECT_EQ(items.at(3).position, QPoint(1, 0));

    const QByteArray all = three.at(0).bytes() + three.at(1).bytes() + three.at(2).bytes();
    EXPECT_EQ(mime->data(QStringLiteral("text/plain")),
              (HxMidiData(all).toHexString() + '\n' + three.at(1).toHexString()).toLatin1());
    // Three presets of 650 bytes at two hex digits each make 3900 characters, so there are no
    // separators inside a collection's text.
    EXPECT_EQ(HxMidiData(all).toHexString().size(), 3900);
    // The marker format is present as soon as a collection is among the dragged rows.
    EXPECT_EQ(mime->data(QStringLiteral("application/x-vlmcollection")),
              QByteArrayLiteral("collection"));
    // A collection becomes one file holding its presets back to back, and the single preset gets a
    // file of its own.
    const QList<QUrl> urls = mime->urls();
    ASSERT_EQ(urls.size(), 2);
    EXPECT_EQ(QFileInfo(urls.at(0).toLocalFile()).fileName(), QStringLiteral("Hall Set.syx"));
    QFile file(urls.at(0).toLocalFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), all);
    QDir(qobject_cast<HxFileSource*>(mime.get())->folder()).removeRecursively();

    // Presets alone carry no collection marker.
    std::unique_ptr<QMimeData> one(t.model.mimeData({t.preset(0, 2)}));
    EXPECT_FALSE(one->hasFormat(QStringLiteral("application/x-vlmcollection")));
    QDir(qobject_cast<HxFileSource*>(one.get())->folder()).removeRecursively();
}
