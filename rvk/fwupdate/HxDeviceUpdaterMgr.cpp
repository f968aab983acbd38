/*
 * Collects scanned pedals in three lists and lets the user pick one in a modal dialog. The lists,
 * the packages and the reported boot-code products have to be in place before exec(), because rows
 * and texts are built from them once. Each row carries its connection id; selecting it looks the
 * connection up again, stores it with its firmware path and sets up the Update button. The buttons
 * end the dialog with a Result, after which the caller reads the stored selection. Packages are
 * keyed by product, boot-code products by connection id.
 */
#include "rvk/fwupdate/HxDeviceUpdaterMgr.h"

#include "devices/HxPedalRecord.h"
#include "midilib/HxLogCategories.h"
#include "rvk/fwupdate/HxBootCodeRecovery.h"
#include "rvk/fwupdate/ListDelegate.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Doubles as the mark for "no record": getFwVersionWithConnection compares against it, so no real
// pedal record may require 999.
constexpr int kUnknownProductRequires = 999;

const HxPedalRecord* pedalOf(const HxDeviceConnection& connection)
{
    return findPedalRecordOfKey(HxDeviceUpdaterMgr::productKey(connection));
}

} // namespace

HxDeviceUpdaterMgr::HxDeviceUpdaterMgr(QWidget* parentWidget, QObject* parent)
    : QObject(parent), m_parentWidget(parentWidget)
{}

HxDeviceUpdaterMgr::~HxDeviceUpdaterMgr() = default;

void HxDeviceUpdaterMgr::addUpdateDevice(const HxDeviceConnection& connection)
{
    m_needsUpdate.append(connection);
}

void HxDeviceUpdaterMgr::addSharedBusDevice(const HxDeviceConnection& connection)
{
    m_sharedBus.append(connection);
}

void HxDeviceUpdaterMgr::addValidDevice(const HxDeviceConnection& connection)
{
    m_valid.append(connection);
}

void HxDeviceUpdaterMgr::setUpdateInfo(uint key, const HxDeviceUpdateInfo& info)
{
    // A second package for the same key replaces the first.
    m_packages.insert(key, info);
}

uint HxDeviceUpdaterMgr::productKey(const HxDeviceConnection& connection)
{
    return productKey(connection.midiIdentity());
}

uint HxDeviceUpdaterMgr::productKey(const HxMidiIdentity& identity)
{
    // Family 0x12 and member 0x0003 give 0x120003. The member has to fit in 16 bits or it would
    // run into the family.
    return uint(identity.familyId()) << 16 | identity.memberId();
}

void HxDeviceUpdaterMgr::setBootCodeProduct(const HxDeviceConnection& connection,
                                            const HxMidiIdentity& product)
{
    m_bootProducts.insert(connection.id(), product);
}

HxMidiIdentity HxDeviceUpdaterMgr::productIdentity(const HxDeviceConnection& connection) const
{
    return m_bootProducts.value(connection.id(), connection.midiIdentity());
}

QString HxDeviceUpdaterMgr::firmwarePath(const HxDeviceConnection& connection) const
{
    // A key without a package yields a default-constructed entry, hence the empty path.
    return m_packages.value(productKey(productIdentity(connection))).firmwarePath;
}

HxDeviceConnection HxDeviceUpdaterMgr::asProduct(const HxDeviceConnection& connection) const
{
    const auto product = m_bootProducts.constFind(connection.id());
    if (product == m_bootProducts.constEnd()) {
        return connection;
    }
    // Only the identity reply is handed over, not the ports. Use the result for name, picture and
    // required version; port texts and row ids are taken from the original connection.
    HxDeviceConnection named;
    named.setIdentityFromReply(product->reply());
    return named;
}

QString HxDeviceUpdaterMgr::rowName(const HxDeviceConnection& connection) const
{
    return asProduct(connection).deviceName();
}

QString HxDeviceUpdaterMgr::needsUpdateStatus(const HxDeviceConnection& connection) const
{
    if (!HxBootCodeRecovery::runsBootCode(connection.midiIdentity())) {
        return QLatin1Char(' ') + statusText(connection);
    }
    if (!m_bootProducts.contains(connection.id())) {
        return QStringLiteral(" Waiting in its boot code; it did not say which device it is");
    }
    // No current version is given here, unlike statusText. The required one is looked up for the
    // reported product, not for the boot code's own identity.
    return QStringLiteral(" Waiting in its boot code (Kavri requires v%1+)")
        .arg(requiredFwVersionText(asProduct(connection)));
}

QString HxDeviceUpdaterMgr::portText(const HxDeviceConnection& connection) const
{
    // A boot code's identity carries no MIDI channel in its channel byte.
    const QString channel =
        HxBootCodeRecovery::runsBootCode(connection.midiIdentity())
            ? QString()
            : QStringLiteral(" MIDI CH: %1").arg(connection.midiIdentity().channel() + 1);
    // The first arg fills %1 and the second %2, so the index is shown before the name: port
    // "Pedal" at index 2 reads "MIDI IN: 2 Pedal". An empty channel stays in the list, so the text
    // keeps three lines with the first one blank.
    return QStringList{
        channel,
        QStringLiteral(" MIDI IN: %2 %1")
            .arg(connection.inPortName())
            .arg(connection.inPortIndex()),
        QStringLiteral("MIDI OUT: %2 %1")
            .arg(connection.outPortName())
            .arg(connection.outPortIndex()),
    }
        .join(QLatin1Char('\n'));
}

bool HxDeviceUpdaterMgr::canBeUpdated(const HxDeviceConnection& connection) const
{
    // Membership in the valid or shared-bus list decides first; versions are not compared again
    // here.
    if (isUpToDate(connection)) {
        return false;
    }
    // The update of a boot code that named no product would be refused.
    return !HxBootCodeRecovery::runsBootCode(connection.midiIdentity()) ||
           m_bootProducts.contains(connection.id());
}

QString HxDeviceUpdaterMgr::updateButtonText(const HxDeviceConnection& connection) const
{
    const QString name = rowName(connection);
    if (firmwarePath(connection).isEmpty()) {
        // Kavri ships no firmware: the update flow asks for the image.
        return QStringLiteral("Update ") + name + QStringLiteral(" from a file...");
    }
    // Reached only with a non-empty firmware path, so the package is known to exist.
    const HxDeviceUpdateInfo package = m_packages.value(productKey(productIdentity(connection)));
    return QStringLiteral("Update ") + name +
           QStringLiteral(" to v%1").arg(package.version.number) +
           (package.version.beta ? QStringLiteral(" (beta)") : QString());
}

int HxDeviceUpdaterMgr::requiredFwVersion(const HxDeviceConnection& connection)
{
    const HxPedalRecord* pedal = pedalOf(connection);
    return pedal ? pedal->shell.requiredFirmware : kUnknownProductRequires;
}

bool HxDeviceUpdaterMgr::isKnownProduct(const HxDeviceConnection& connection)
{
    return pedalOf(connection) != nullptr;
}

bool HxDeviceUpdaterMgr::needsUpdate(const HxDeviceConnection& connection)
{
    // Tested before product and version, so a pedal waiting in its boot code is listed whatever
    // its identity says about those.
    if (HxBootCodeRecovery::runsBootCode(connection.midiIdentity())) {
        return true;
    }
    // The product check keeps the 999 of unknown pedals from marking them as outdated. The
    // comparison is strict: with a minimum of 184, version 183 needs the update and 184 does not.
    return isKnownProduct(connection) &&
           connection.midiIdentity().versionNumber() < requiredFwVersion(connection);
}

QList<quint16> HxDeviceUpdaterMgr::knownMemberCodes()
{
    QList<quint16> members;
    for (const HxPedalRecord* pedal : pedalRecords()) {
        // The low half of the key is the member code: 0x120003 gives 0x0003.
        members.append(quint16(pedal->model.key & 0xFFFF));
    }
    return members;
}

QString HxDeviceUpdaterMgr::requiredFwVersionText(const HxDeviceConnection& connection)
{
    return QString::number(requiredFwVersion(connection));
}

QString HxDeviceUpdaterMgr::statusText(const HxDeviceConnection& connection)
{
    return QStringLiteral("Current v%1 (Kavri requires v%2+)")
        .arg(connection.midiIdentity().versionNumber())
        .arg(requiredFwVersionText(connection));
}

QString HxDeviceUpdaterMgr::getFwVersionWithConnection(const HxDeviceConnection& connection) const
{
    const auto package = m_packages.constFind(productKey(connection));
    // An entry without a firmware image does not count as an update, so the required version is
    // shown instead.
    if (package != m_packages.constEnd() && !package->firmwarePath.isEmpty()) {
        return QStringLiteral("v%1").arg(package->version.number) +
               (package->version.beta ? QStringLiteral(" (beta)") : QString());
    }
    const int required = requiredFwVersion(connection);
    if (required == kUnknownProductRequires) {
        return QStringLiteral("v");
    }
    // The point goes after the first digit: 184 becomes "v1.84". The package text above shows its
    // number without this split.
    const QString digits = QString::number(required);
    return QStringLiteral("v") + digits.left(1) + QLatin1Char('.') + digits.mid(1);
}

HxDeviceConnection HxDeviceUpdaterMgr::takeFirstUpdateDevice()
{
    // Removes the pedal from the list, so updatesRequired() can change; an empty list gives a
    // default connection.
    return m_needsUpdate.isEmpty() ? HxDeviceConnection() : m_needsUpdate.takeFirst();
}

int HxDeviceUpdaterMgr::exec()
{
    buildDialog();
    const QSize settled = m_dialog->size();
    QPointer<QDialog> dialog = m_dialog;
    // Fires once exec() below runs its event loop and restores the size measured before the dialog
    // was shown. The guarded pointer covers a dialog that is already gone.
    QTimer::singleShot(10, m_dialog, [dialog, settled] {
        if (dialog) {
            dialog->resize(settled);
        }
    });
    const int result = m_dialog->exec();
    m_listWidget->deleteLater();
    m_dialog->deleteLater();
    // deleteLater() leaves the object alive until the event loop gets to it, so the pointer is
    // cleared by hand for dialog() to be null at once.
    m_dialog = nullptr;
    return result;
}

void HxDeviceUpdaterMgr::buildDialog()
{
    m_dialog = new QDialog(m_parentWidget, Qt::Tool);
    if (m_parentWidget) {
        // Two thirds of the parent: a width of 1200 gives at least 800.
        m_dialog->setMinimumSize(int(m_parentWidget->width() / 1.5),
                                 int(m_parentWidget->height() / 1.5));
    }
    auto* layout = new QVBoxLayout(m_dialog);
    layout->addWidget(new QLabel(QStringLiteral("<big>Firmware Updates Required</big>")));
    m_listWidget = new QListWidget;
    layout->addWidget(m_listWidget);

    // Drops the rows of an earlier exec(); the map is refilled by addRow.
    m_rows.clear();
    // Pedals needing an update are added first, so the initial selection of row 0 falls on one of
    // them whenever there is one.
    for (const HxDeviceConnection& connection : qAsConst(m_needsUpdate)) {
        addRow(connection, needsUpdateStatus(connection),
               QStringLiteral(":/images/res/tri_bang.png"));
    }
    for (const HxDeviceConnection& connection : qAsConst(m_valid)) {
        addRow(
            connection,
            QStringLiteral(" Valid Firmware (v%1)").arg(connection.midiIdentity().versionNumber()),
            QStringLiteral(":/images/res/round_check_green.png"));
    }
    for (const HxDeviceConnection& connection : qAsConst(m_sharedBus)) {
        addRow(connection,
               QStringLiteral(" Valid Firmware (v%1), but on shared bus")
                   .arg(connection.midiIdentity().versionNumber()),
               QStringLiteral(":/images/res/round_check.png"));
    }

    // The view does not take ownership of a delegate; the list as its parent frees it.
    m_listWidget->setItemDelegate(new ListDelegate(m_listWidget));
    m_listWidget->setMinimumSize(600, 400);
    m_listWidget->setAlternatingRowColors(true);
    m_listWidget->setResizeMode(QListView::Adjust);
    connect(m_listWidget, &QListWidget::currentItemChanged, this,
            [this](QListWidgetItem* current) { on_dev_clicked(current); });

    auto* refresh = new QPushButton(QStringLiteral("Refresh"));
    m_updateButton = new QPushButton(QStringLiteral("Update"));
    m_updateButton->setEnabled(false);
    auto* quit = new QPushButton(QStringLiteral("Quit Kavri"));
    QDialog* dialog = m_dialog;
    // done() makes exec() return the given value. Closing the dialog otherwise gives QDialog's
    // rejected code 0, which is Closed.
    connect(m_updateButton, &QPushButton::clicked, dialog, [dialog] { dialog->done(Update); });
    connect(quit, &QPushButton::clicked, dialog, [dialog] { dialog->done(Quit); });
    connect(refresh, &QPushButton::clicked, dialog, [dialog] { dialog->done(Refresh); });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(refresh);
    buttons->addWidget(m_updateButton);
    buttons->addWidget(quit);
    layout->addLayout(buttons);

    // Has to follow both the connect above and the creation of the Update button: the change of
    // current item runs on_dev_clicked, which sets the first selection and the button's text. With
    // an empty list nothing is selected and the button stays disabled.
    m_listWidget->setCurrentRow(0);
    m_dialog->adjustSize();
    m_dialog->update();
    // Lets pending layout work finish before exec() reads the dialog's size.
    QCoreApplication::processEvents();
}

void HxDeviceUpdaterMgr::addRow(const HxDeviceConnection& connection, const QString& status,
                                const QString& iconPath)
{
    // Constructing the item with the list as parent already appends it.
    auto* item = new QListWidgetItem(rowName(connection), m_listWidget);
    item->setData(Qt::DecorationRole,
                  QPixmap(asProduct(connection).presetDescription().smallImage));
    item->setData(statusRole, status);
    item->setData(portRole, portText(connection));
    item->setData(statusIconRole, QPixmap(iconPath));
    item->setData(idRole, connection.id());
    // The row keeps the original connection, not its product form, so a selection still has the
    // real ports. Ids must be unique, or a later row would replace an earlier one here.
    m_rows.insert(connection.id(), connection);
    qCDebug(hxlib_dbg) << "listWidget SIZE: " << m_listWidget->size();
}

bool HxDeviceUpdaterMgr::isUpToDate(const HxDeviceConnection& connection) const
{
    // Compares ids only, as a connection is identified by its id throughout this class.
    const auto sameId = [&connection](const HxDeviceConnection& other) {
        return other.id() == connection.id();
    };
    return std::any_of(m_valid.cbegin(), m_valid.cend(), sameId) ||
           std::any_of(m_sharedBus.cbegin(), m_sharedBus.cend(), sameId);
}

void HxDeviceUpdaterMgr::on_dev_clicked(QListWidgetItem* item)
{
    // The signal passes null when no item is current any more; the last selection is then kept.
    if (!item) {
        return;
    }
    m_currentDevice = m_rows.value(item->data(idRole).toUInt());
    // Stored before the button is checked, so the selection is right even without a button.
    m_currentFirmwarePath = firmwarePath(m_currentDevice);
    if (!m_updateButton) {
        return;
    }
    if (canBeUpdated(m_currentDevice)) {
        m_updateButton->setText(updateButtonText(m_currentDevice));
        m_updateButton->setEnabled(true);
        m_updateButton->setVisible(true);
    } else {
        // One button serves all rows, so this branch blanks, disables and hides it, and the branch
        // above has to undo all three.
        m_updateButton->setText(QString(9, QLatin1Char(' ')));
        m_updateButton->setEnabled(false);
        m_updateButton->setVisible(false);
    }
}

void HxDeviceUpdaterMgr::midiIn(const HxMidiData& md)
{
    // Incoming messages are only logged; they change neither the lists nor the dialog.
    qCDebug(hxlib_dbg).noquote() << md.toHexString(' ');
}
