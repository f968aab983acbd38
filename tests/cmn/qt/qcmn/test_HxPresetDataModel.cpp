/*
 * Checks the table model that shows a pedal's presets in banks, one row to a bank. Tests bind it
 * to a product, fill it at once, one preset at a time or from a file, and read back its cells,
 * headers, fonts, sizes and colour swatches. Most edits go straight to the model without an undo
 * stack; where a command is expected, a small sink collects it so that the test can run it by
 * hand. Refusals are checked for the answer and for a table left untouched, and signal spies count
 * resets, inserted rows and repaints.
 */
#include <gtest/gtest.h>

#include "PresetTableFixture.h"
#include "cmn/qt/qcmn/HxPresetDataModel.h"
#include "tests/support/LogCapture.h"

#include <QBrush>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QPixmap>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QUndoCommand>

#include <memory>

namespace {

// Reaches cells the table itself never hands out.
class ProbeModel : public HxPresetDataModel
{
public:
    // createIndex is protected and checks no bounds, so a subclass can build an index that names
    // this model yet lies outside its rows or columns.
    QModelIndex rawCell(int row, int column) const { return createIndex(row, column); }
};

// Writes the messages one after another with nothing between them; an empty list gives a file of
// no bytes. The file closes when the function returns, so a reader finds all the data on disk.
QString writePresetFile(const QTemporaryDir& dir, const QString& name,
                        const HxMidiDataList_t& presets)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
    // function that has to return one.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    for (const HxMidiData& md : presets) {
        file.write(md.bytes());
    }
    return path;
}

// Collects the commands the model hands out, as an editor without a stack would.
struct CommandSink
{
    explicit CommandSink(HxPresetDataModel& model)
    {
        // The sink owns each command from here on. The connection has no receiver object that
        // would end it, and the lambda holds this, so the model must not emit a command after the
        // sink is gone.
        QObject::connect(&model, &HxPresetDataModel::newCommand, [this](QUndoCommand* cmd) {
            commands.push_back(std::unique_ptr<QUndoCommand>(cmd));
        });
    }
    std::vector<std::unique_ptr<QUndoCommand>> commands;
};

} // namespace

TEST(HxPresetDataModel, SetPresetsBindsTheTable)
{
    struct Case
    {
        int product;
        int rows;
        int columns;
    };
    // All three products have 100 banks; the number of presets per bank sets the columns, which
    // makes 200 or 300 presets.
    for (const Case c : {Case{1, 100, 2}, Case{2, 100, 2}, Case{3, 100, 3}}) {
        HxPresetDataModel model;
        EXPECT_FALSE(model.hasDescription());
        EXPECT_EQ(model.rowCount(), 0);
        EXPECT_EQ(model.columnCount(), 0);
        QSignalSpy dirty(&model, &HxPresetDataModel::dirty);
        const HxMidiDataList_t presets = makePresets(descriptionOf(c.product));
        ASSERT_TRUE(model.setPresets(presets));
        EXPECT_TRUE(model.hasDescription());
        EXPECT_EQ(model.rowCount(), c.rows) << c.product;
        EXPECT_EQ(model.columnCount(), c.columns) << c.product;
        // Binding announces the clean state once, even though nothing was dirty before.
        ASSERT_EQ(dirty.count(), 1);
        EXPECT_FALSE(dirty.at(0).at(0).toBool());
        EXPECT_FALSE(model.isDirty());
        EXPECT_TRUE(model.changedPresets().isEmpty());
        EXPECT_EQ(model.allPresets(), presets);
        // Preset i is the cell (i / perBank, i mod perBank).
        EXPECT_EQ(model.presetAtIndex(model.index(2, 1)), presets.at(2 * c.columns + 1));
    }
}

TEST(HxPresetDataModel, EmptyListUnbindsWithoutDirty)
{
    HxPresetDataModel model;
    model.setPresets(makePresets(descriptionOf(3)));
    QSignalSpy dirty(&model, &HxPresetDataModel::dirty);
    QSignalSpy reset(&model, &HxPresetDataModel::modelReset);
    // An empty list counts as success: it takes away the description along with the presets. The
    // reset is announced, but not a clean state.
    EXPECT_TRUE(model.setPresets({}));
    EXPECT_FALSE(model.hasDescription());
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_TRUE(model.allPresets().isEmpty());
    EXPECT_FALSE(model.headerData(0, Qt::Vertical).isValid());
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(dirty.count(), 0);
}

// Presets of an unsupported product never reach the table, and a bound table
// keeps its description, its presets and its edits.
TEST(HxPresetDataModel, RefusedProductLeavesTheTableAsItWas)
{
    const HxPresetDescription ostrel = descriptionOf(3);
    const HxMidiData preset = makePreset(ostrel, 0);
    struct Case
    {
        const char* what;
        HxMidiData first;
    };
    // Byte 5 holds the product and byte 4 the family. The third message is too short to have
    // either.
    const Case cases[] = {
        {"product 4", withByte(ostrel, preset, 5, 4)},
        {"family 0x13", withByte(ostrel, preset, 4, 0x13)},
        {"too short", HxMidiData("F0 00 01")},
    };
    for (const Case& c : cases) {
        HxPresetDataModel unbound;
        // The first preset decides the product, so a sound second one does not save the list.
        EXPECT_FALSE(unbound.setPresets({c.first, preset})) << c.what;
        EXPECT_FALSE(unbound.hasDescription()) << c.what;
        EXPECT_EQ(unbound.rowCount(), 0) << c.what;

        HxPresetDataModel bound;
        bound.setPresets(makePresets(ostrel));
        const HxMidiData edited = makePreset(ostrel, 5, QStringLiteral("EDITED"));
        // An edit made beforehand shows that a refusal keeps the modified mark too and not just
        // the presets.
        bound.replacePresetAt(bound.cellOf(5), edited, false);
        const HxMidiDataList_t before = bound.allPresets();
        // The spy watches the start of a reset: the list has to be judged before the model tells
        // its views anything.
        QSignalSpy reset(&bound, &HxPresetDataModel::modelAboutToBeReset);
        EXPECT_FALSE(bound.setPresets({c.first, preset})) << c.what;
        EXPECT_EQ(reset.count(), 0) << c.what;
        EXPECT_EQ(bound.description().productId, 3) << c.what;
        EXPECT_EQ(bound.description().presetCount, 300) << c.what;
        EXPECT_EQ(bound.description().deviceHeader, ostrel.deviceHeader) << c.what;
        EXPECT_EQ(bound.rowCount(), 100) << c.what;
        EXPECT_EQ(bound.allPresets(), before) << c.what;
        EXPECT_TRUE(bound.isPresetModified(5)) << c.what;
    }
}

// Every preset that would become a slot is checked, not only the first: a
// damaged preset or one numbered outside the pedal's presets refuses the
// whole list, on loading and on appending alike.
TEST(HxPresetDataModel, UnfitPresetsAnywhereInTheListAreRefused)
{
    const HxPresetDescription drevon = descriptionOf(1);
    const HxMidiDataList_t good = makePresets(drevon, 4);
    HxMidiData badSum = good.at(2);
    // Changes one data byte without renewing the checksum, so the message has its full length but
    // no longer adds up.
    badSum[100] = static_cast<quint8>((badSum.at(100) + 1) & 0x7F);
    struct Case
    {
        const char* what;
        int at;
        HxMidiData entry;
        const char* logged;
    };
    // The fault sits at entry 1, 2 or 3 and never at entry 0, so a check of the first preset alone
    // would let the whole list through. 200 is the first number past the last preset of this
    // product.
    const Case cases[] = {
        {"empty message", 1, HxMidiData(), "entry 1 of 4 is not a whole Drevon preset"},
        {"bad checksum", 2, badSum, "entry 2 of 4 is not a whole Drevon preset"},
        {"cut short", 3, HxMidiData(good.at(3).bytes().left(600)), "entry 3 of 4"},
        {"number 16383", 1, drevon.withPresetNumber(good.at(1), 16383),
         "entry 1 of 4 is numbered 16383, outside the Drevon's presets 0 to 199"},
        {"number 200", 3, drevon.withPresetNumber(good.at(3), 200), "is numbered 200"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HxMidiDataList_t list = good;
        list[c.at] = c.entry;

        HxPresetDataModel unbound;
        LogCapture log;
        EXPECT_FALSE(unbound.setPresets(list));
        EXPECT_TRUE(log.has(QString::fromLatin1(c.logged))) << log.text();
        EXPECT_EQ(unbound.rowCount(), 0);
        // Appending to an unbound table must not bind it by the sound first entry and then stop at
        // the bad one.
        EXPECT_FALSE(unbound.appendPresets(list));
        EXPECT_TRUE(unbound.allPresets().isEmpty());

        HxPresetDataModel bound;
        ASSERT_TRUE(bound.setPresets(makePresets(drevon)));
        const HxMidiDataList_t before = bound.allPresets();
        EXPECT_FALSE(bound.setPresets(list));
        EXPECT_FALSE(bound.appendPresets({c.entry}));
        EXPECT_EQ(bound.allPresets(), before);
    }
    // The last place the pedal has is a place.
    HxPresetDataModel model;
    // The number is held against the range of the pedal and not against the length of the list, so
    // a single preset numbered 199 is accepted.
    EXPECT_TRUE(model.setPresets({drevon.withPresetNumber(good.at(0), 199)}));
}

// A read delivers a pedal's presets one at a time: the table is reset at
// most once, when the first preset binds it, and grows bank by bank.
TEST(HxPresetDataModel, AppendingAWholePedalResetsAtMostOnce)
{
    const HxPresetDescription ostrel = descriptionOf(3);
    const HxMidiDataList_t presets = makePresets(ostrel);

    HxPresetDataModel unbound;
    QSignalSpy reset(&unbound, &HxPresetDataModel::modelAboutToBeReset);
    QSignalSpy inserted(&unbound, &HxPresetDataModel::rowsInserted);
    QSignalSpy dirty(&unbound, &HxPresetDataModel::dirty);
    for (const HxMidiData& md : presets) {
        ASSERT_TRUE(unbound.appendPresets({md}));
    }
    EXPECT_EQ(reset.count(), 1);
    // 300 calls, but one insertion for each full bank of three.
    EXPECT_EQ(inserted.count(), 100);
    EXPECT_EQ(unbound.rowCount(), 100);
    EXPECT_EQ(unbound.allPresets(), presets);
    // Appended presets count as clean, and in contrast to setPresets no state is announced.
    EXPECT_EQ(dirty.count(), 0);

    HxPresetDataModel prepared;
    // Setting the description first fixes the columns, so that the first preset no longer needs a
    // reset.
    prepared.setDescription(ostrel);
    EXPECT_EQ(prepared.rowCount(), 0);
    EXPECT_EQ(prepared.columnCount(), 3);
    QSignalSpy preparedReset(&prepared, &HxPresetDataModel::modelAboutToBeReset);
    QSignalSpy rows(&prepared, &HxPresetDataModel::rowsInserted);
    for (const HxMidiData& md : presets) {
        prepared.appendPresets({md});
        // A row appears once its bank is full. After four presets there is one row, and after 299
        // there are 99.
        ASSERT_EQ(prepared.rowCount(), prepared.allPresets().size() / 3);
    }
    EXPECT_EQ(preparedReset.count(), 0);
    EXPECT_EQ(rows.count(), 100);
    EXPECT_EQ(rows.last().at(1).toInt(), 99);

    HxPresetDataModel atOnce;
    QSignalSpy onceReset(&atOnce, &HxPresetDataModel::modelAboutToBeReset);
    EXPECT_TRUE(atOnce.appendPresets(presets));
    // A whole pedal in one call costs the same single reset.
    EXPECT_EQ(onceReset.count(), 1);
    EXPECT_EQ(atOnce.rowCount(), 100);
}

TEST(HxPresetDataModel, AppendRefusals)
{
    HxPresetDataModel model;
    // Here an empty list is refused, while setPresets accepts one and unbinds the table.
    EXPECT_FALSE(model.appendPresets({}));
    const HxPresetDescription drevon = descriptionOf(1);
    EXPECT_FALSE(model.appendPresets({withByte(drevon, makePreset(drevon, 0), 5, 4)}));
    EXPECT_FALSE(model.hasDescription());
    EXPECT_TRUE(model.allPresets().isEmpty());
}

TEST(HxPresetDataModel, LoadPresetFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case
    {
        int product;
        int presets;
        int rows;
    };
    // Both files hold 100 presets. For product 3 they are loaded three times over, which fills 300
    // places in 100 rows; for product 1 they are loaded once and give 50 rows.
    for (const Case c : {Case{3, 300, 100}, Case{1, 100, 50}}) {
        const HxPresetDescription desc = descriptionOf(c.product);
        const HxMidiDataList_t bank = makePresets(desc, 100);
        const QString path =
            writePresetFile(dir, QStringLiteral("bank%1.syx").arg(c.product), bank);
        HxPresetDataModel model;
        model.setDescription(desc);
        ASSERT_TRUE(model.loadPresetFile(path)) << c.product;
        EXPECT_EQ(model.allPresets().size(), c.presets) << c.product;
        EXPECT_EQ(model.rowCount(), c.rows) << c.product;
        for (int i = 0; i < c.presets; ++i) {
            // The presets repeat every hundred places and keep the bytes they had in the file:
            // place 205 equals entry 5, its number included.
            ASSERT_EQ(model.allPresets().at(i), bank.at(i % 100)) << c.product << " " << i;
        }
        EXPECT_FALSE(model.isDirty());
    }

    HxPresetDataModel model;
    model.setDescription(descriptionOf(2));
    // No name, no such file and a file without presets all give false and add no rows.
    EXPECT_FALSE(model.loadPresetFile(QString()));
    EXPECT_FALSE(model.loadPresetFile(dir.filePath(QStringLiteral("missing.syx"))));
    EXPECT_FALSE(model.loadPresetFile(writePresetFile(dir, QStringLiteral("empty.syx"), {})));
    EXPECT_EQ(model.rowCount(), 0);
}

TEST(HxPresetDataModel, DataRolesOfAKelvaneTable)
{
    const HxPresetDescription kelvane = descriptionOf(2);
    HxPresetDataModel model;
    model.setPresets(makePresets(kelvane));
    // The name includes the alpha value, because some of the cell colours differ in nothing else.
    const auto background = [&](int row, int column) {
        return model.data(model.index(row, column), Qt::BackgroundRole)
            .value<QBrush>()
            .color()
            .name(QColor::HexArgb);
    };
    // The background alternates by row: row 3 is odd and has the opaque colour, row 4 is even and
    // has the lighter, partly transparent one.
    EXPECT_EQ(background(3, 0), QStringLiteral("#ff1c1c1c"));
    EXPECT_EQ(background(4, 1), QStringLiteral("#404e4e4e"));
    EXPECT_EQ(model.data(model.index(4, 1), Qt::BackgroundRole).value<QBrush>().style(),
              Qt::SolidPattern);
    EXPECT_FALSE(model.data(model.index(3, 0), Qt::FontRole).value<QFont>().italic());

    // Preset 6 is row 3, preset 8 row 4.
    model.replacePresetAt(model.cellOf(6), makePreset(kelvane, 6, QStringLiteral("CHANGED")),
                          false);
    model.replacePresetAt(model.cellOf(8), makePreset(kelvane, 8, QStringLiteral("CHANGED")),
                          false);
    // Modified cells share one colour, with an alpha of 77 in odd rows and 66 in even rows.
    EXPECT_EQ(background(3, 0), QStringLiteral("#77aeae00"));
    EXPECT_EQ(background(4, 0), QStringLiteral("#66aeae00"));
    // The mark belongs to the cell. Its neighbour in the same bank keeps the plain background.
    EXPECT_EQ(background(3, 1), QStringLiteral("#ff1c1c1c"));
    EXPECT_TRUE(model.data(model.index(3, 0), Qt::FontRole).value<QFont>().italic());

    const QModelIndex cell = model.index(5, 1); // preset 11, effect type 11
    EXPECT_EQ(model.data(cell, Qt::DisplayRole).toString(), QStringLiteral("PRESET 11"));
    EXPECT_EQ(model.data(cell, Qt::EditRole).toString(), QStringLiteral("PRESET 11"));
    // The user role gives the raw message, byte for byte.
    EXPECT_EQ(model.data(cell, Qt::UserRole).toByteArray(), makePreset(kelvane, 11).bytes());
    EXPECT_EQ(model.data(cell, Qt::ToolTipRole).toString(), kelvane.effectTypeNames.at(11));
    EXPECT_EQ(model.data(cell, Qt::StatusTipRole).toString(),
              QStringLiteral("Effect Type: ") + kelvane.effectTypeNames.at(11));
    EXPECT_FALSE(model.data(cell, Qt::WhatsThisRole).isValid());
    EXPECT_FALSE(model.data(QModelIndex(), Qt::DisplayRole).isValid());

    // An effect type past the list has no name.
    model.replacePresetAt(cell, withByte(kelvane, makePreset(kelvane, 11), 9, 40), false);
    EXPECT_EQ(model.data(cell, Qt::ToolTipRole).toString(), QString());
    EXPECT_EQ(model.data(cell, Qt::StatusTipRole).toString(), QStringLiteral("Effect Type: "));
}

TEST(HxPresetDataModel, Headers)
{
    for (const int product : {1, 2, 3}) {
        HxPresetDataModel model;
        model.setPresets(makePresets(descriptionOf(product)));
        // Bank numbers are padded to two digits and have a space in front.
        EXPECT_EQ(model.headerData(7, Qt::Vertical).toString(), QStringLiteral(" 07"));
        EXPECT_EQ(model.headerData(model.rowCount() - 1, Qt::Vertical).toString(),
                  QStringLiteral(" 99"));
        EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("A"));
        EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("B"));
        // No product here has a fourth column, so its header is an empty text and not the letter
        // D.
        EXPECT_EQ(model.headerData(3, Qt::Horizontal).toString(), QString());
        EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::FontRole).value<QFont>(), model.font());
        EXPECT_EQ(model.headerData(0, Qt::Vertical, Qt::SizeHintRole).toSize(), model.headerSize());
        EXPECT_FALSE(model.headerData(0, Qt::Vertical, Qt::ToolTipRole).isValid());
    }
    HxPresetDataModel ostrel;
    ostrel.setPresets(makePresets(descriptionOf(3)));
    EXPECT_EQ(ostrel.headerData(2, Qt::Horizontal).toString(), QStringLiteral("C"));
}

TEST(HxPresetDataModel, ScaleSetsFontAndSizes)
{
    HxPresetDataModel model;
    model.setPresets(makePresets(descriptionOf(1)));
    // The default scale gives a 9 point font, and 0.35 gives 11 points further down.
    EXPECT_FLOAT_EQ(model.scale(), 0.3f);
    EXPECT_EQ(model.font().pointSize(), 9);
    EXPECT_EQ(model.font().family(), QStringLiteral("Monospace"));
    const QSize small = model.cellSize();
    EXPECT_GT(small.width(), 0);
    EXPECT_EQ(model.data(model.index(0, 0), Qt::SizeHintRole).toSize(), small);
    EXPECT_GT(model.headerSize().width(), 0);
    EXPECT_LT(model.headerSize().width(), small.width());

    QSignalSpy reset(&model, &HxPresetDataModel::modelReset);
    model.setScale(0.35f);
    // A new scale resets the model, so that views ask again for fonts and sizes and do not keep
    // the old ones.
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(model.font().pointSize(), 11);
    EXPECT_GT(model.cellSize().width(), small.width());
    EXPECT_EQ(model.data(model.index(0, 0), Qt::FontRole).value<QFont>().pointSize(), 11);
}

// Swatches are drawn once per colour and cell size, and shared by every cell
// that shows that colour.
TEST(HxPresetDataModel, SwatchesAreMadeOncePerColour)
{
    const HxPresetDescription ostrel = descriptionOf(3);
    HxPresetDataModel model;
    model.setPresets(makePresets(ostrel));
    const auto swatch = [&](int preset) {
        // Copies of one pixmap share a cache key, so equal keys below mean the same swatch and
        // different keys mean one drawn separately.
        return model.data(model.cellOf(preset), Qt::DecorationRole).value<QPixmap>();
    };
    const QPixmap first = swatch(0);
    ASSERT_FALSE(first.isNull());
    // The swatch takes 3 percent of the cell's width, with the fraction cut off, and its full
    // height.
    EXPECT_EQ(first.width(), static_cast<int>(model.cellSize().width() * 0.03));
    EXPECT_EQ(first.height(), model.cellSize().height());
    // Presets 0, 12, 24 ... share effect type 0.
    EXPECT_EQ(swatch(12).cacheKey(), first.cacheKey());
    EXPECT_EQ(swatch(288).cacheKey(), first.cacheKey());
    EXPECT_NE(swatch(1).cacheKey(), first.cacheKey());

    // Focused and modified cells draw brighter, in a swatch of their own.
    model.setFocusedIndex(model.cellOf(12));
    EXPECT_NE(swatch(12).cacheKey(), first.cacheKey());
    EXPECT_EQ(swatch(0).cacheKey(), first.cacheKey());
    model.replacePresetAt(model.cellOf(24), makePreset(ostrel, 24, QStringLiteral("X")), false);
    // Preset 24 is modified and preset 12 focused. Both have effect type 0 and are drawn equally
    // bright, so they share one swatch.
    EXPECT_EQ(swatch(24).cacheKey(), swatch(12).cacheKey());

    model.setScale(0.6f);
    // The cell size has changed, so the swatch made for the old size may not be used again.
    EXPECT_NE(swatch(0).cacheKey(), first.cacheKey());
    EXPECT_EQ(swatch(0).height(), model.cellSize().height());
}

TEST(HxPresetDataModel, CellsOutsideTheTableAreRefused)
{
    ProbeModel model;
    const HxPresetDescription ostrel = descriptionOf(3);
    model.setPresets(makePresets(ostrel));
    CommandSink sink(model);
    // Larger than one bank, so that its cell (1, 1) has a row and column which this table has as
    // well. The model is then the one thing that tells them apart.
    QStandardItemModel other(100, 5);
    struct Case
    {
        const char* what;
        QModelIndex cell;
    };
    const Case cases[] = {
        {"column past the bank", model.rawCell(0, 3)},
        {"row past the table", model.rawCell(100, 0)},
        {"another model's cell", other.index(1, 1)},
        {"invalid index", QModelIndex()},
    };
    const HxMidiData replacement = makePreset(ostrel, 3, QStringLiteral("NEW"));
    for (const Case& c : cases) {
        EXPECT_EQ(model.presetIndexOf(c.cell), -1) << c.what;
        EXPECT_TRUE(model.presetAtIndex(c.cell).isEmpty()) << c.what;
        EXPECT_FALSE(model.data(c.cell, Qt::DisplayRole).isValid()) << c.what;
        EXPECT_FALSE(model.data(c.cell, Qt::DecorationRole).isValid()) << c.what;
        EXPECT_FALSE(model.setData(c.cell, QStringLiteral("NAME"), Qt::EditRole)) << c.what;
        EXPECT_TRUE(model.replacePresetAt(c.cell, replacement, true).isEmpty()) << c.what;
        EXPECT_EQ(model.renamePresetAt(c.cell, QStringLiteral("NAME")), QString()) << c.what;
        model.setFocusedIndex(c.cell);
        // With such a cell as the focus there is no preset to change, so this must not make a
        // command.
        model.changeFocusedPreset(replacement);
    }
    EXPECT_TRUE(sink.commands.empty());
    EXPECT_EQ(model.allPresets(), makePresets(ostrel));
    // A cell outside the table is enabled and nothing more: it cannot be selected, edited, dragged
    // or dropped on.
    EXPECT_EQ(model.flags(model.rawCell(0, 3)), Qt::ItemIsEnabled);
    EXPECT_EQ(model.flags(model.index(0, 2)), Qt::ItemIsEnabled | Qt::ItemIsSelectable |
                                                  Qt::ItemIsEditable | Qt::ItemIsDragEnabled |
                                                  Qt::ItemIsDropEnabled | Qt::ItemNeverHasChildren);
    EXPECT_EQ(model.supportedDropActions(), Qt::CopyAction);
    EXPECT_EQ(model.supportedDragActions(), Qt::CopyAction);
}

TEST(HxPresetDataModel, PresetModifiedOutsideTheTableWarns)
{
    HxPresetDataModel model;
    model.setPresets(makePresets(descriptionOf(1)));
    // The nearest numbers on either side of a table of 200 presets. Both count as unmodified and
    // leave an error in the log.
    for (const int i : {-1, 200}) {
        LogCapture log;
        EXPECT_FALSE(model.isPresetModified(i));
        EXPECT_TRUE(log.hasStart(QStringLiteral("hxlib_errors"), QStringLiteral("invalid index")));
    }
}

TEST(HxPresetDataModel, SetPresetCleanAndUpdateDirty)
{
    const HxPresetDescription drevon = descriptionOf(1);
    HxPresetDataModel model;
    model.setPresets(makePresets(drevon));
    // The edit goes in without a command and leaves the preset marked as modified.
    model.replacePresetAt(model.cellOf(9), makePreset(drevon, 9, QStringLiteral("EDIT")), false);
    ASSERT_TRUE(model.isDirty());
    EXPECT_EQ(model.changedPresets(), HxMidiDataList_t{model.presetAtIndex(model.cellOf(9))});

    QSignalSpy dirty(&model, &HxPresetDataModel::dirty);
    QSignalSpy changed(&model, &HxPresetDataModel::dataChanged);
    model.setPresetClean(9);
    EXPECT_FALSE(model.isPresetModified(9));
    // Cleaning one preset repaints its cell but does not announce the state of the table. A caller
    // has to follow up with updateDirty, perhaps after cleaning several.
    EXPECT_EQ(dirty.count(), 0);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toModelIndex(), model.cellOf(9));
    // The roles that depend on the modified mark have to be named, or a view that goes by the list
    // would not redraw them.
    const QVector<int> roles = changed.at(0).at(2).value<QVector<int>>();
    for (const int role :
         {Qt::BackgroundRole, Qt::FontRole, Qt::DecorationRole, Qt::SizeHintRole}) {
        EXPECT_TRUE(roles.contains(role)) << role;
    }
    // The table ends at 199, so this call is ignored and repaints nothing.
    model.setPresetClean(200);
    EXPECT_EQ(changed.count(), 1);

    model.updateDirty();
    ASSERT_EQ(dirty.count(), 1);
    EXPECT_FALSE(dirty.at(0).at(0).toBool());
}

TEST(HxPresetDataModel, FocusRepaintsBothCells)
{
    HxPresetDataModel model;
    model.setPresets(makePresets(descriptionOf(2)));
    // The first focus is set before the spy exists, so the counts below cover the move from 4 to 7
    // alone.
    model.setFocusedIndex(model.cellOf(4));
    QSignalSpy changed(&model, &HxPresetDataModel::dataChanged);
    model.setFocusedIndex(model.cellOf(7));
    EXPECT_EQ(model.focusedIndex(), model.cellOf(7));
    ASSERT_EQ(changed.count(), 2);
    // The cell that loses the focus is repainted first, then the one that gains it.
    EXPECT_EQ(changed.at(0).at(0).toModelIndex(), model.cellOf(4));
    EXPECT_EQ(changed.at(1).at(0).toModelIndex(), model.cellOf(7));
    EXPECT_TRUE(changed.at(1).at(2).value<QVector<int>>().contains(30));
}

TEST(HxPresetDataModel, RenameThroughSetData)
{
    const HxPresetDescription kelvane = descriptionOf(2);
    HxPresetDataModel model;
    model.setPresets(makePresets(kelvane));
    CommandSink sink(model);
    const QModelIndex cell = model.cellOf(8);

    // The name is compared after upper-casing, so this is the current name.
    EXPECT_TRUE(model.setData(cell, QStringLiteral("preset 8"), Qt::EditRole));
    EXPECT_TRUE(sink.commands.empty());

    {
        LogCapture log;
        // A name of nothing but spaces is refused, with an error in the log.
        EXPECT_FALSE(model.setData(cell, QStringLiteral("   "), Qt::EditRole));
        EXPECT_TRUE(log.hasStart(QStringLiteral("hxlib_errors"), QStringLiteral("Invalid name:")));
    }
    // Renames pass through the edit role alone; the same text under the display role is refused.
    EXPECT_FALSE(model.setData(cell, QStringLiteral("NEW"), Qt::DisplayRole));
    EXPECT_TRUE(sink.commands.empty());

    EXPECT_TRUE(model.setData(cell, QStringLiteral("new name"), Qt::EditRole));
    ASSERT_EQ(sink.commands.size(), 1u);
    EXPECT_EQ(sink.commands.front()->text(), QStringLiteral("Rename 4-A to NEW NAME"));
    // Nothing changes until the command runs.
    EXPECT_EQ(model.data(cell).toString(), QStringLiteral("PRESET 8"));
    // No stack is attached here, so the test runs the command itself, as a stack would when it
    // takes one in.
    sink.commands.front()->redo();
    EXPECT_EQ(model.data(cell).toString(), QStringLiteral("NEW NAME"));
}

TEST(HxPresetDataModel, InsertRowsAddsBanksOfDefaults)
{
    const HxPresetDescription ostrel = descriptionOf(3);
    HxPresetDataModel model;
    model.setPresets(makePresets(ostrel));
    QSignalSpy inserted(&model, &HxPresetDataModel::rowsInserted);
    EXPECT_TRUE(model.insertRows(2, 2));
    // The table may grow past the 100 banks of the pedal this way; insertRows does not hold it to
    // the preset count.
    EXPECT_EQ(model.rowCount(), 102);
    ASSERT_EQ(inserted.count(), 1);
    // The signal gives the first and the last new row, so two rows added at 2 are reported as 2
    // and 3.
    EXPECT_EQ(inserted.at(0).at(1).toInt(), 2);
    EXPECT_EQ(inserted.at(0).at(2).toInt(), 3);
    EXPECT_EQ(model.presetAtIndex(model.index(2, 0)), ostrel.defaultPreset());
    EXPECT_EQ(model.presetAtIndex(model.index(3, 2)), ostrel.defaultPreset());
    // The old row 2 has moved down to row 4. Its first preset is still number 6 (2 * 3), as the
    // insert does not renumber what it shifts.
    EXPECT_EQ(model.presetAtIndex(model.index(4, 0)), makePreset(ostrel, 6));
    EXPECT_FALSE(model.insertRows(-1, 1));
    // The table now has 102 rows, so 103 would leave a gap after the last one.
    EXPECT_FALSE(model.insertRows(103, 1));
    EXPECT_FALSE(model.insertRows(0, 0));
    EXPECT_EQ(inserted.count(), 1);
}
