#include "CollectionFixture.h"
#include "cmn/qt/qcmn/HxProjTreeView.h"
#include "cmn/qt/qcmn/IoProgressDialog.h"
#include "tests/support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QLabel>
#include <QMap>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QTimer>

namespace {

class DropTree : public HxProjTreeView
{
public:
    using HxProjTreeView::dropEvent;
};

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
    ReasonReader()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this]() {
            auto* dialog = qobject_cast<IoProgressDialog*>(QApplication::activeModalWidget());
            auto* button =
                dialog ? dialog->findChild<QPushButton*>(QStringLiteral("pushButton")) : nullptr;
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
        QSettings().setValue(QStringLiteral("UrlImport/idleTimeoutMs"), 800);
        ASSERT_TRUE(server.start());
        server.serve(QStringLiteral("/a.syx"), fileOf(first));
        server.serve(QStringLiteral("/b.syx"), fileOf(second));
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
    void TearDown() override { QSettings().remove(QStringLiteral("UrlImport")); }

    void drop(const QString& path)
    {
        QMimeData mime;
        mime.setUrls({server.qurl(path)});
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
    HxProjTreeModel model{treeHeaders(), QString()};
    DropTree view;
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
    QMap<QString, HxMidiDataList_t> added;
    for (int row = 2; row < 4; ++row) {
        added.insert(model.data(model.index(row, 0)).toString(), presetsOf(row));
    }
    EXPECT_EQ(added.values(), (QList<HxMidiDataList_t>{first, second}))
        << qPrintable(added.keys().join(QLatin1Char(',')));
    EXPECT_EQ(view.undoStack()->count(), 2);
}

TEST_F(TreeLinkDrop, BadLinksAddNothingAndSayWhy)
{
    TestHttpServer::Route silent;
    silent.mode = TestHttpServer::Route::Silent;
    server.serve(QStringLiteral("/stuck.syx"), silent);
    server.serve(QStringLiteral("/text.syx"), "not a preset");
    ReasonReader reader;
    const struct
    {
        const char* path;
        const char* reason;
    } cases[] = {
        {"/missing.syx", "Failed downloading "},
        {"/stuck.syx", "Error: No answer from http://127.0.0.1:"},
        {"/text.syx", "is neither a preset file nor a web page"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        reader.reasons.clear();
        drop(QLatin1String(c.path));
        EXPECT_EQ(model.projectData().first().bytes(), start);
        ASSERT_EQ(reader.reasons.size(), 1);
        EXPECT_TRUE(reader.reasons.first().contains(QLatin1String(c.reason)))
            << qPrintable(reader.reasons.first());
    }
    EXPECT_EQ(view.undoStack()->count(), 0);
}

} // namespace
