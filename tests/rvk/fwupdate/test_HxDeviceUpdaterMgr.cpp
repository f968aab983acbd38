/*
 * Runs the firmware update chooser as a real modal dialog and checks what it lists, offers and
 * returns. Pedals are made up from identity replies and handed to the chooser as outdated, valid
 * or on a shared bus; a timer then acts on the open dialog, reads its rows and buttons and ends
 * it. Other tests call the version rules directly, without a dialog. The last one paints the
 * list's delegate into an image and samples its colours. The dialog exists only while exec() runs,
 * so widget values are copied out before it ends.
 */
#include "rvk/fwupdate/HxDeviceUpdaterMgr.h"
#include "rvk/fwupdate/ListDelegate.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <functional>

namespace {

// A scanned pedal: product member on a port pair, reporting firmware version.
HxDeviceConnection pedal(int family, int member, int version, int port)
{
    HxMidiData reply;
    // The version travels as four ASCII digits, so 183 becomes "0183", sent as 30 31 38 33.
    const QByteArray digits = QByteArray::number(version).rightJustified(4, '0');
    // Family and member fill the two vv slots in that order, each followed by a zero high byte.
    // The third byte, 00, is the MIDI channel that the list later shows as 1.
    reply.format("F0 7E 00 06 02 00 01 55 vv 00 vv 00", family, member);
    // The digits are already raw characters, so they are appended as bytes together with the
    // closing F7 instead of going through the hex format.
    HxMidiData full(reply.bytes() + digits + '\xF7');
    HxDeviceConnection connection;
    connection.setIdentityFromReply(full);
    connection.setInPort(port, QStringLiteral("in %1").arg(port));
    connection.setOutPort(port, QStringLiteral("out %1").arg(port));
    return connection;
}

HxDeviceConnection drevon(int version, int port = 1)
{
    return pedal(0x12, 1, version, port);
}

HxDeviceUpdateInfo package(int number, bool beta)
{
    HxDeviceUpdateInfo info;
    info.firmwarePath = QStringLiteral("/store/1201/%1/Quenna.syx").arg(number);
    info.version.number = number;
    info.version.beta = beta;
    return info;
}

// Runs the chooser; act sees the running dialog and ends it.
int run(HxDeviceUpdaterMgr& chooser, const std::function<void(HxDeviceUpdaterMgr&)>& act)
{
    QTimer poll;
    poll.setInterval(5);
    // exec() blocks in its own event loop, so the dialog can only be reached from a timer that
    // fires inside that loop. The slot waits until the dialog is the active modal widget, since
    // acting earlier could find it not yet shown.
    QObject::connect(&poll, &QTimer::timeout, [&chooser, &poll, act] {
        if (chooser.dialog() && QApplication::activeModalWidget() == chooser.dialog()) {
            // Stopped before act runs, so that events handled inside act cannot start it a second
            // time.
            poll.stop();
            act(chooser);
        }
    });
    poll.start();
    return chooser.exec();
}

// Finds a button by its exact text, hidden ones included, and gives nullptr when none has it. It
// needs the dialog to be open, so call it from inside act.
QPushButton* button(HxDeviceUpdaterMgr& chooser, const QString& text)
{
    for (QPushButton* b : chooser.dialog()->findChildren<QPushButton*>()) {
        if (b->text() == text) {
            return b;
        }
    }
    return nullptr;
}

TEST(DeviceUpdaterMgr, ButtonNamesTheVersionToInstall)
{
    struct Case
    {
        const char* name;
        bool withPackage;
        int number;
        bool beta;
        const char* button;
    };
    const Case cases[] = {
        // Kavri ships no image, so no version is promised without a package.
        {"no package: a file is picked", false, 0, false, "Update Drevon from a file..."},
        {"release package", true, 185, false, "Update Drevon to v185"},
        {"beta package", true, 186, true, "Update Drevon to v186 (beta)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HxDeviceUpdaterMgr chooser(nullptr);
        chooser.addUpdateDevice(drevon(183));
        if (c.withPackage) {
            // The key holds the family in the upper 16 bits and the member in the lower ones: 0x12
            // and 1 give 0x120001, the product that drevon() builds.
            chooser.setUpdateInfo(0x120001, package(c.number, c.beta));
        }
        EXPECT_TRUE(chooser.updatesRequired());
        QString buttonText;
        QString status;
        bool enabled = false;
        run(chooser, [&](HxDeviceUpdaterMgr& ch) {
            buttonText = ch.updateButton()->text();
            // The button may exist but be hidden, as it is for a pedal that needs no update, so
            // being enabled is not enough.
            enabled = ch.updateButton()->isEnabled() && ch.updateButton()->isVisibleTo(ch.dialog());
            status = ch.listWidget()->item(0)->data(HxDeviceUpdaterMgr::statusRole).toString();
            ch.dialog()->reject();
        });
        EXPECT_EQ(buttonText, c.button);
        EXPECT_TRUE(enabled);
        EXPECT_EQ(status, " Current v183 (Kavri requires v184+)");
        // The choice has to outlive the dialog, as the caller asks for the device and its firmware
        // path after exec() has returned.
        EXPECT_EQ(chooser.currentDevice().id(), drevon(183).id());
        // No firmware ships with Kavri: without a package there is no image to name.
        EXPECT_EQ(chooser.currentFirmwarePath(),
                  c.withPackage ? package(c.number, c.beta).firmwarePath : QString());
    }
}

TEST(DeviceUpdaterMgr, RowsListEveryPedalAndOnlyOutdatedOnesCanBeUpdated)
{
    HxDeviceUpdaterMgr chooser(nullptr);
    // Added in the reverse of the expected order: the list groups outdated pedals first, then
    // valid ones, then those on a shared bus, whatever the order of the calls.
    chooser.addSharedBusDevice(pedal(0x12, 3, 150, 1));
    chooser.addValidDevice(pedal(0x12, 2, 134, 2));
    chooser.addUpdateDevice(drevon(100, 1));

    QStringList names;
    QStringList statuses;
    QList<bool> updatable;
    QString port;
    run(chooser, [&](HxDeviceUpdaterMgr& ch) {
        QListWidget* list = ch.listWidget();
        for (int row = 0; row < list->count(); ++row) {
            // Selecting a row is what moves currentDevice() and shows or hides the update button,
            // so both are read again after each step.
            list->setCurrentRow(row);
            names << list->item(row)->text();
            statuses << list->item(row)->data(HxDeviceUpdaterMgr::statusRole).toString();
            updatable << ch.updateButton()->isVisibleTo(ch.dialog());
            EXPECT_EQ(ch.currentDevice().id(),
                      list->item(row)->data(HxDeviceUpdaterMgr::idRole).toUInt());
        }
        port = list->item(0)->data(HxDeviceUpdaterMgr::portRole).toString();
        ch.dialog()->reject();
    });
    EXPECT_EQ(names, QStringList({"Drevon", "Kelvane", "Ostrel"}));
    EXPECT_EQ(statuses,
              QStringList({" Current v100 (Kavri requires v184+)", " Valid Firmware (v134)",
                           " Valid Firmware (v150), but on shared bus"}));
    EXPECT_EQ(updatable, QList<bool>({true, false, false}));
    // The channel is shown counted from one, so byte 00 in the reply gives 1, while the port index
    // appears as it was set.
    EXPECT_EQ(port, " MIDI CH: 1\n MIDI IN: 1 in 1\nMIDI OUT: 1 out 1");
}

TEST(DeviceUpdaterMgr, ButtonsEndTheDialogWithTheirResult)
{
    struct Case
    {
        const char* button;
        int result;
    };
    const Case cases[] = {
        {"Refresh", HxDeviceUpdaterMgr::Refresh},
        {"Quit Kavri", HxDeviceUpdaterMgr::Quit},
        {"Update Drevon from a file...", HxDeviceUpdaterMgr::Update},
        {nullptr, HxDeviceUpdaterMgr::Closed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button ? c.button : "closed");
        HxDeviceUpdaterMgr chooser(nullptr);
        chooser.addUpdateDevice(drevon(183));
        const int result = run(chooser, [&c](HxDeviceUpdaterMgr& ch) {
            if (!c.button) {
                ch.dialog()->close();
                return;
            }
            QPushButton* b = button(ch, QLatin1String(c.button));
            ASSERT_NE(b, nullptr);
            b->click();
        });
        EXPECT_EQ(result, c.result);
        // The dialog is gone once exec() returns, whichever way it ended.
        EXPECT_EQ(chooser.dialog(), nullptr);
    }
}

TEST(DeviceUpdaterMgr, WithOnlyUpToDatePedalsOnlyRefreshAndQuitAreOffered)
{
    HxDeviceUpdaterMgr chooser(nullptr);
    // Version 140 lies above the Kelvane minimum of 134.
    chooser.addValidDevice(pedal(0x12, 2, 140, 2));
    EXPECT_FALSE(chooser.updatesRequired());
    QStringList offered;
    run(chooser, [&offered](HxDeviceUpdaterMgr& ch) {
        for (QPushButton* b : ch.dialog()->findChildren<QPushButton*>()) {
            // findChildren() also returns hidden and disabled buttons, so both states are checked
            // to keep only what a user could click.
            if (b->isVisibleTo(ch.dialog()) && b->isEnabled()) {
                offered << b->text();
            }
        }
        ch.dialog()->reject();
    });
    // Sorted because the order in which the buttons were created does not matter here.
    offered.sort();
    EXPECT_EQ(offered, QStringList({"Quit Kavri", "Refresh"}));
}

TEST(DeviceUpdaterMgr, PedalsBelowTheirMinimumNeedAnUpdate)
{
    struct Case
    {
        int family, member, version;
        bool needs;
    };
    // Each pair sits on both sides of a minimum: 183 fails and 184 passes for member 1, 133 and
    // 134 do so for member 2. Member 4 and family 0x13 have no minimum, so even version 1 needs no
    // update.
    const Case cases[] = {
        {0x12, 1, 183, true}, {0x12, 1, 184, false}, {0x12, 2, 133, true}, {0x12, 2, 134, false},
        {0x12, 3, 143, true}, {0x12, 3, 200, false}, {0x12, 4, 1, false},  {0x13, 1, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            QStringLiteral("%1/%2 v%3").arg(c.family).arg(c.member).arg(c.version).toStdString());
        EXPECT_EQ(HxDeviceUpdaterMgr::needsUpdate(pedal(c.family, c.member, c.version, 1)),
                  c.needs);
    }
}

TEST(DeviceUpdaterMgr, PedalInItsBootCodeIsListedAsNeedingAnUpdate)
{
    // The boot code answers with the maker's id, family and member 02 00, version B.1.0.0.
    HxDeviceConnection loader;
    loader.setIdentityFromReply(HxMidiData("F0 7E 00 06 02 00 01 55 02 00 02 00 42 31 30 30 F7"));
    EXPECT_EQ(loader.deviceName(), "Unknown");
    // 999 lies above the three product minimums of 184, 134 and 144 checked below.
    EXPECT_EQ(HxDeviceUpdaterMgr::requiredFwVersion(loader), 999);
    EXPECT_EQ(HxDeviceUpdaterMgr::requiredFwVersion(drevon(1)), 184);
    EXPECT_EQ(HxDeviceUpdaterMgr::requiredFwVersion(pedal(0x12, 2, 1, 1)), 134);
    EXPECT_EQ(HxDeviceUpdaterMgr::requiredFwVersion(pedal(0x12, 3, 1, 1)), 144);
    EXPECT_TRUE(HxDeviceUpdaterMgr::needsUpdate(loader)) << "listed, so it can be recovered";
    EXPECT_EQ(HxDeviceUpdaterMgr::knownMemberCodes(), QList<quint16>({1, 2, 3}));
    HxDeviceUpdaterMgr chooser(nullptr);
    // The version bytes 42 31 30 30 read "B100", which is no plain number, so nothing follows the
    // "v".
    EXPECT_EQ(chooser.getFwVersionWithConnection(loader), "v");
    EXPECT_TRUE(chooser.firmwarePath(loader).isEmpty());
}

// A pedal in its boot code is listed as the product its device check
// reported, as waiting there, and without a MIDI channel: the boot identity's
// channel byte is none.
TEST(DeviceUpdaterMgr, APedalInItsBootCodeIsListedAsTheProductItReports)
{
    HxDeviceConnection loader;
    loader.setIdentityFromReply(HxMidiData("F0 7E 7F 06 02 00 01 55 02 00 02 00 42 31 30 30 F7"));
    loader.setInPort(4, QStringLiteral("in 4"));
    loader.setOutPort(5, QStringLiteral("out 5"));
    // Same reply as the loader's except for the product: 12 00 and 01 00 are low byte first, so
    // family 0x12 and member 1, a Drevon.
    HxMidiIdentity reported(HxMidiData("F0 7E 7F 06 02 00 01 55 12 00 01 00 42 31 30 30 F7"));

    struct Case
    {
        const char* what;
        bool reportsProduct;
        bool withPackage;
        const char* name;
        const char* status;
        // Null means that no update may be offered, since without a product there is no way to
        // tell which firmware belongs on the pedal.
        const char* button;
    };
    const Case cases[] = {
        {"reported, no package", true, false, "Drevon",
         " Waiting in its boot code (Kavri requires v184+)", "Update Drevon from a file..."},
        {"reported, with package", true, true, "Drevon",
         " Waiting in its boot code (Kavri requires v184+)", "Update Drevon to v190"},
        {"no product named", false, false, "Unknown",
         " Waiting in its boot code; it did not say which device it is", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HxDeviceUpdaterMgr chooser(nullptr);
        chooser.addUpdateDevice(loader);
        if (c.reportsProduct) {
            // The product is attached to a loader that is already in the list; the row then takes
            // its name and minimum from the reported identity, not from the loader's own.
            chooser.setBootCodeProduct(loader, reported);
        }
        if (c.withPackage) {
            // Stored under the Drevon key, so it is found only through the reported product: the
            // loader's own identity carries family 2 and member 2.
            chooser.setUpdateInfo(0x120001, package(190, false));
        }
        QString name, status, port, buttonText;
        bool offered = false;
        run(chooser, [&](HxDeviceUpdaterMgr& ch) {
            QListWidgetItem* row = ch.listWidget()->item(0);
            name = row->text();
            status = row->data(HxDeviceUpdaterMgr::statusRole).toString();
            port = row->data(HxDeviceUpdaterMgr::portRole).toString();
            buttonText = ch.updateButton()->text();
            offered = ch.updateButton()->isEnabled() && ch.updateButton()->isVisibleTo(ch.dialog());
            ch.dialog()->reject();
        });
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(status, c.status);
        // The text still opens with a line break: the channel line is left empty, not dropped, so
        // the ports keep their place in the row.
        EXPECT_EQ(port, "\n MIDI IN: 4 in 4\nMIDI OUT: 5 out 5");
        EXPECT_EQ(offered, c.button != nullptr);
        if (c.button) {
            EXPECT_EQ(buttonText, c.button);
        }
        EXPECT_EQ(chooser.currentFirmwarePath(),
                  c.withPackage ? package(190, false).firmwarePath : QString());
    }
}

TEST(DeviceUpdaterMgr, TakeFirstUpdateDeviceEmptiesTheList)
{
    HxDeviceUpdaterMgr chooser(nullptr);
    chooser.addUpdateDevice(drevon(100, 1));
    chooser.addUpdateDevice(drevon(101, 2));
    // Devices come out in the order they were added, and each call removes one, which is why
    // updatesRequired() turns false after the second.
    EXPECT_EQ(chooser.takeFirstUpdateDevice().id(), drevon(100, 1).id());
    EXPECT_EQ(chooser.takeFirstUpdateDevice().id(), drevon(101, 2).id());
    EXPECT_FALSE(chooser.updatesRequired());
    // Taking from an empty list is allowed and gives a connection without ports, recognised by the
    // index -1.
    EXPECT_EQ(chooser.takeFirstUpdateDevice().outPortIndex(), -1);
}

TEST(ListDelegate, PaintsTheSelectedRowBlueAndTakesItsSize)
{
    QListWidget list;
    // The list is the parent and so deletes the delegate; setItemDelegate() does not take
    // ownership.
    auto* delegate = new ListDelegate(&list);
    EXPECT_EQ(delegate->sizeHint(QStyleOptionViewItem(), QModelIndex()), QSize(512, 100));
    list.setItemDelegate(delegate);
    list.resize(700, 300);
    auto* first = new QListWidgetItem(QStringLiteral("Drevon"), &list);
    first->setData(HxDeviceUpdaterMgr::statusRole, QStringLiteral(" Current v183"));
    // This row gets no status text, so painting also has to cope with an item that lacks that
    // role.
    new QListWidgetItem(QStringLiteral("Kelvane"), &list);
    list.setCurrentRow(0);
    list.show();

    QImage image(list.size(), QImage::Format_ARGB32);
    list.render(&image);
    const QRect selected = list.visualItemRect(list.item(0));
    const QRect other = list.visualItemRect(list.item(1));
    // Four pixels from the right edge and 80 percent down, a spot meant to hit the row's
    // background and not its text. Both rows are sampled at the same place, so only the selection
    // differs.
    const QPoint inset(selected.width() - 4, selected.height() * 8 / 10);
    // visualItemRect() counts from the viewport, but render() draws the whole widget with its
    // frame, so the point is mapped before the pixel is read.
    const QColor blue = image.pixelColor(list.viewport()->mapTo(&list, selected.topLeft() + inset));
    const QColor grey = image.pixelColor(list.viewport()->mapTo(&list, other.topLeft() + inset));
    // Loose colour bounds instead of exact values: blue must lead red by more than 60, while the
    // unselected row must be a light, nearly neutral grey.
    EXPECT_GT(blue.blue(), blue.red() + 60) << blue.name().toStdString();
    EXPECT_LT(qAbs(grey.red() - grey.blue()), 10) << grey.name().toStdString();
    EXPECT_GT(grey.red(), 190);
    EXPECT_EQ(delegate->sizeHint(QStyleOptionViewItem(), QModelIndex()).height(), 100);
}

} // namespace
