/*
 * Drops and pastes links to a local HTTP server onto the collection tree and checks which presets
 * end up where. An import blocks the call that started it while an event loop keeps running, so
 * the tests act in the middle of it with timers: a slow route answers after 400 ms and the timers
 * fire after 150 ms. Results are read from the model, the undo stack and the reason shown or
 * signalled on failure. The fixture stores short download limits in QSettings and removes them
 * afterwards.
 */
#include "CollectionFixture.h"
#include "cmn/qt/qcmn/HxProjTreeView.h"
#include "cmn/qt/qcmn/IoProgressDialog.h"
#include "tests/support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMap>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTimer>

namespace {

// Makes the view's protected drop handler callable, so that a test can hand it an event without a
// real drag.
class DropTree : public HxProjTreeView
{
public:
    using HxProjTreeView::dropEvent;
};

// Joins the messages in list order without separators, which is the content of a preset file.
// Comparing two lists in this form ignores how the bytes are split into messages.
QByteArray fileOf(const HxMidiDataList_t& presets)
{
    QByteArray bytes;
    for (const HxMidiData& md : presets) {
        bytes += md.bytes();
    }
    return bytes;
}

// Closes the dialog that stays to show why nothing was added, and keeps its text.
class ReasonReader
{
public:
    // The import does not return while its dialog is open, so the test body cannot press the
    // button itself. A timer polls every 20 ms from within the dialog's event loop instead.
    ReasonReader()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this]() {
            auto* dialog = qobject_cast<IoProgressDialog*>(QApplication::activeModalWidget());
            auto* button =
                dialog ? dialog->findChild<QPushButton*>(QStringLiteral("pushButton")) : nullptr;
            // The button reads "Ok" only once the dialog has ended with a message; pressing it
            // earlier would interfere with a running import. The text is read before the click
            // closes the dialog.
            if (button != nullptr && button->text() == QLatin1String("Ok")) {
                reasons << dialog->findChild<QLabel*>(QStringLiteral("msgLabel"))->text();
                button->click();
            }
        });
        m_timer.start(20);
    }
    QStringList reasons;

private:
    QTimer m_timer;
};

class TreeLinkDrop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Keeps the wait for a silent server short, yet stays above the 400 ms delay of
        // serveSlowly(), which has to succeed.
        QSettings().setValue(QStringLiteral("UrlImport/idleTimeoutMs"), 800);
        ASSERT_TRUE(server.start());
        server.serve(QStringLiteral("/a.syx"), fileOf(first));
        server.serve(QStringLiteral("/b.syx"), fileOf(second));
        // One link is relative to the server root and the other to the page, so both forms have to
        // be resolved.
        server.serve(QStringLiteral("/page.html"),
                     "<!DOCTYPE html><html><body><a href=\"/a.syx\">A</a>\n"
                     "<a href=\"b.syx\">B</a></body></html>");
        model.addCollection(QStringLiteral("./Drevon Set"), namedPresets(1, "DREVON", 2), true);
        view.setModel(&model);
        view.setDragDropMode(QAbstractItemView::DragDrop);
        view.resize(400, 600);
        view.show();
        start = model.projectData().first().bytes();
    }
    // QSettings outlive the test. Removing a group name removes all keys below it, so the limits
    // set here cannot reach other tests.
    void TearDown() override
    {
        QSettings().remove(QStringLiteral("UrlImport"));
        QSettings().remove(QStringLiteral("Downloads"));
    }

    // Answers only after a while, so the test can act while the import waits.
    void serveSlowly(const QString& path, const QByteArray& body)
    {
        TestHttpServer::Route slow;
        slow.body = body;
        slow.delayMs = 400;
        server.serve(path, slow);
    }
    void drop(const QString& path)
    {
        QMimeData mime;
        mime.setUrls({server.qurl(path)});
        // The point lies near the bottom of the 600 high view, below the rows, so the drop hits no
        // collection and adds new ones.
        QDropEvent event(QPoint(200, 590), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        view.dropEvent(&event);
    }
    HxMidiDataList_t presetsOf(int row) const
    {
        return model.collectionPresets(model.nodeAt(model.index(row, 0)));
    }

    TestHttpServer server;
    const HxMidiDataList_t first = namedPresets(1, "WEB A", 3);
    const HxMidiDataList_t second = namedPresets(3, "WEB B", 1);
    // Declared before the view so that it is destroyed after it.
    HxProjTreeModel model{treeHeaders(), QString()};
    DropTree view;
    // The first collection as SetUp left it; a refused import must leave these bytes unchanged.
    QByteArray start;
};

TEST_F(TreeLinkDrop, ALinkOrAPageAddsExactlyThePresetsServed)
{
    drop(QStringLiteral("/a.syx"));
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(presetsOf(1), first);

    // One collection per linked file, named after the site and the link's place on the page.
    drop(QStringLiteral("/page.html"));
    ASSERT_EQ(model.rowCount(), 4);
    // A QMap sorts by name, so the check below depends on the collections' names and not on their
    // row order.
    QMap<QString, HxMidiDataList_t> added;
    for (int row = 2; row < 4; ++row) {
        added.insert(model.data(model.index(row, 0)).toString(), presetsOf(row));
    }
    EXPECT_EQ(added.values(), (QList<HxMidiDataList_t>{first, second}))
        << qPrintable(added.keys().join(QLatin1Char(',')));
    // One undo step for each drop, even for the page, which added two collections at once.
    EXPECT_EQ(view.undoStack()->count(), 2);
}

TEST_F(TreeLinkDrop, BadLinksAddNothingAndSayWhy)
{
    TestHttpServer::Route silent;
    silent.mode = TestHttpServer::Route::Silent;
    server.serve(QStringLiteral("/stuck.syx"), silent);
    server.serve(QStringLiteral("/text.syx"), "not a preset");
    // Each byte keeps the idle timer going; only the total deadline ends it.
    TestHttpServer::Route trickle;
    // The gaps of 200 ms stay below the 800 ms idle limit from SetUp, so the deadline of 1 s is
    // reached first.
    trickle.mode = TestHttpServer::Route::Trickle;
    trickle.pouredLength = 100;
    trickle.trickleMs = 200;
    server.serve(QStringLiteral("/trickle.syx"), trickle);
    QSettings().setValue(QStringLiteral("Downloads/deadlineSeconds"), 1);
    ReasonReader reader;
    // Each reason is only a part of the message, because the server's port changes from run to
    // run.
    const struct
    {
        const char* path;
        const char* reason;
    } cases[] = {
        {"/missing.syx", "Failed downloading "},
        {"/stuck.syx", "Error: No answer from http://127.0.0.1:"},
        {"/text.syx", "is neither a preset file nor a web page"},
        {"/trickle.syx", "/trickle.syx did not end within 1 s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        reader.reasons.clear();
        drop(QLatin1String(c.path));
        EXPECT_EQ(model.projectData().first().bytes(), start);
        // Exactly one dialog per link. The list is cleared before each drop, so a reason from the
        // case before cannot count.
        ASSERT_EQ(reader.reasons.size(), 1);
        EXPECT_TRUE(reader.reasons.first().contains(QLatin1String(c.reason)))
            << qPrintable(reader.reasons.first());
    }
    EXPECT_EQ(view.undoStack()->count(), 0);
}

// A window closed as the watchdog closes an editor, while the download waits.
TEST_F(TreeLinkDrop, TheWindowUnderTheDialogClosingStopsTheImport)
{
    serveSlowly(QStringLiteral("/slow.syx"), fileOf(first));
    // Allocated with new because WA_DeleteOnClose makes Qt delete the window after it closes.
    auto* window = new QWidget;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->resize(500, 400);
    window->show();
    QApplication::setActiveWindow(window);
    ASSERT_EQ(QApplication::activeWindow(), window);
    const QPointer<QWidget> guarded(window);
    // Fires while the slow route is still holding back its answer, so the window closes in the
    // middle of drop().
    QTimer::singleShot(150, window, &QWidget::close);

    drop(QStringLiteral("/slow.syx"));

    // Null as soon as the window is deleted, which shows that this happened before drop()
    // returned.
    EXPECT_TRUE(guarded.isNull());
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.projectData().first().bytes(), start);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // The tree takes the next link as before.
    drop(QStringLiteral("/a.syx"));
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(presetsOf(1), first);
}

// The tree changes while the links of a drop into a collection download: the
// presets go where the user dropped them, or nowhere, with the reason.
TEST_F(TreeLinkDrop, TheDropPlaceIsFollowedWhileTheDownloadWaits)
{
    serveSlowly(QStringLiteral("/slow.syx"), fileOf(first));
    const HxMidiDataList_t other = namedPresets(1, "OTHER", 2);
    enum Change
    {
        RemoveAbove,
        RemoveTarget,
        RemovePreset
    };
    const struct
    {
        const char* name;
        Change change;
        // Also passed on as the drop row. Qt reports a drop directly on an item as row -1 and
        // column -1, and a drop between its children as the row to insert before.
        int row;        // -1: dropped on the collection; else pasted before that preset
        int expectedAt; // where the added presets start in the target, -1 nothing added
        const char* reason;
    } cases[] = {
        {"collection above removed, dropped on the collection", RemoveAbove, -1, 2, ""},
        {"collection above removed, pasted before a preset", RemoveAbove, 1, 1, ""},
        {"target removed", RemoveTarget, -1, -1, "the collection it was dropped on"},
        {"preset to go before removed", RemovePreset, 1, -1, "the preset it was to go before"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows: "Above", then the target.
        model.removeRows(0, model.rowCount());
        model.addCollection(QStringLiteral("./Above"), other, true);
        model.addCollection(QStringLiteral("./Target"), namedPresets(1, "TARGET", 2), true);
        const HxMidiDataList_t targetBefore = presetsOf(1);
        // Follows the target when rows above it go, and turns invalid when the target itself is
        // removed.
        const QPersistentModelIndex targetIndex = model.index(1, 0);
        QSignalSpy refused(&model, &HxProjTreeModel::editRefused);
        // Has to fire inside dropMimeData() below, while the download waits, since it captures
        // this round's variables by reference.
        QTimer::singleShot(150, &model, [&]() {
            switch (c.change) {
            case RemoveAbove:
                model.removeRows(0, 1);
                break;
            case RemoveTarget:
                model.removeRows(1, 1);
                break;
            case RemovePreset:
                model.removeRows(1, 1, model.index(1, 0));
                break;
            }
        });
        QMimeData mime;
        mime.setUrls({server.qurl(QStringLiteral("/slow.syx"))});
        const bool dropped =
            model.dropMimeData(&mime, Qt::CopyAction, c.row, c.row < 0 ? -1 : 0, model.index(1, 0));

        // A refused drop returns false and signals its reason once.
        if (c.expectedAt < 0) {
            EXPECT_FALSE(dropped);
            ASSERT_EQ(refused.count(), 1);
            const QString why = refused.first().first().toString();
            EXPECT_TRUE(why.contains(QLatin1String(c.reason))) << qPrintable(why);
            // Still valid only when a preset was removed and not the whole target. The target then
            // holds the first of its two presets and nothing new.
            if (targetIndex.isValid()) {
                EXPECT_EQ(model.collectionPresets(model.nodeAt(targetIndex)),
                          targetBefore.mid(0, 1));
            }
            for (int row = 0; row < model.rowCount(); ++row) {
                EXPECT_FALSE(presetsOf(row).contains(first.first())) << row;
            }
            continue;
        }
        EXPECT_TRUE(dropped);
        EXPECT_EQ(refused.count(), 0);
        ASSERT_TRUE(targetIndex.isValid());
        // The target started at row 1 and moved up when "Above" was removed; a row number
        // remembered from the drop would now point past it.
        ASSERT_EQ(targetIndex.row(), 0);
        // The target held two presets: a drop on it appends at 2, a paste before preset 1 inserts
        // at 1.
        EXPECT_EQ(fileOf(presetsOf(0).mid(c.expectedAt, first.size())), fileOf(first));
        EXPECT_EQ(presetsOf(0).size(), targetBefore.size() + first.size());
    }
}

// A link pasted on two collections; the clipboard changes while the first
// row's download waits.
TEST_F(TreeLinkDrop, APasteOnSeveralRowsKeepsWhatTheClipboardHeld)
{
    serveSlowly(QStringLiteral("/slow.syx"), fileOf(first));
    model.addCollection(QStringLiteral("./Second"), namedPresets(1, "SECOND", 1), true);
    auto* mime = new QMimeData;
    mime->setUrls({server.qurl(QStringLiteral("/slow.syx"))});
    // The clipboard owns the mime data from here on and may delete it when its content is
    // replaced, so the pointer must not be used after this.
    QApplication::clipboard()->setMimeData(mime);
    view.selectionModel()->select(model.index(0, 0),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
    view.selectionModel()->select(model.index(1, 0),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Replaces the link while the first row waits. The second row can then get its presets only if
    // paste() kept the link from the start.
    QTimer::singleShot(150, &model,
                       []() { QApplication::clipboard()->setText(QStringLiteral("other")); });

    view.paste();

    ASSERT_EQ(model.rowCount(), 2);
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        const HxMidiDataList_t presets = presetsOf(row);
        // Keeps the start position below from going negative. "Second" held one preset, so its new
        // ones start at 4 - 3 = 1.
        ASSERT_GE(presets.size(), first.size());
        EXPECT_EQ(fileOf(presets.mid(presets.size() - first.size())), fileOf(first));
    }
    QApplication::clipboard()->clear();
}

} // namespace
