#pragma once

#include "connection/HxDataReceiver.h"
#include "devices/HxDeviceConnection.h"
#include "midilib/HxMidiData.h"
#include "rvk/fwupdate/HxDeviceUpdateInfo.h"

#include <QDialog>
#include <QList>
#include <QListWidget>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QString>

class QWidget;

/// The firmware chooser of one scan result: every pedal found, sorted into
/// those below the firmware Kavri needs, those sharing a port pair with one
/// of them and the others, shown in a modal list from which the user updates
/// the selected pedal, rescans or quits. Newer packages found on the update
/// server name the image to install; without one the update flow asks for a
/// file, since Kavri ships no firmware.
class HxDeviceUpdaterMgr : public QObject, public HxDataReceiver
{
    Q_OBJECT

public:
    /// What exec() returns: the dialog was closed without a button, or which button.
    enum Result
    {
        Closed = 0,
        Update = 1,
        Quit = 2,
        Refresh = 3
    };

    explicit HxDeviceUpdaterMgr(QWidget* parentWidget, QObject* parent = nullptr);
    ~HxDeviceUpdaterMgr() override;

    void addUpdateDevice(const HxDeviceConnection& connection);
    void addSharedBusDevice(const HxDeviceConnection& connection);
    void addValidDevice(const HxDeviceConnection& connection);
    bool updatesRequired() const { return !m_needsUpdate.isEmpty(); }

    QObject* receiverObject() override { return this; }

    /// A newer package for the product key (family << 16 | member).
    void setUpdateInfo(uint key, const HxDeviceUpdateInfo& info);
    /// The package's firmware image for the pedal; empty without one.
    QString firmwarePath(const HxDeviceConnection& connection) const;
    /// The product that the boot code of a pedal found there reported in its
    /// device check (an identity of family 0x12); the pedal is then listed as it.
    void setBootCodeProduct(const HxDeviceConnection& connection, const HxMidiIdentity& product);
    /// The Update button's text for a pedal that needs an update: the
    /// server's version when a package was found, else that a file is picked.
    QString updateButtonText(const HxDeviceConnection& connection) const;

    /// The pedal record's required firmware (184, 134 and 144 for the three
    /// pedals), 999 for any other.
    static int requiredFwVersion(const HxDeviceConnection& connection);
    static QString requiredFwVersionText(const HxDeviceConnection& connection);
    static QString statusText(const HxDeviceConnection& connection);
    /// Whether a scanned pedal belongs in the needs-update list: one of the
    /// three pedals below its minimum, or a pedal stuck in its boot code.
    static bool needsUpdate(const HxDeviceConnection& connection);
    /// Whether the pedal is one of the three, whose firmware is checked at all.
    static bool isKnownProduct(const HxDeviceConnection& connection);
    /// The member codes of the three pedals, asked of a boot code in turn.
    static QList<quint16> knownMemberCodes();

    /// The key of the pedal's package: family << 16 | member.
    static uint productKey(const HxDeviceConnection& connection);
    static uint productKey(const HxMidiIdentity& identity);

    /// Builds and runs the dialog; a Result.
    int exec();

    HxDeviceConnection currentDevice() const { return m_currentDevice; }
    QString currentFirmwarePath() const { return m_currentFirmwarePath; }
    HxDeviceConnection takeFirstUpdateDevice();

    /// The running dialog and its Update button, null outside exec().
    QDialog* dialog() const { return m_dialog; }
    QPushButton* updateButton() const { return m_updateButton; }
    QListWidget* listWidget() const { return m_listWidget; }

    /// The item roles of a row.
    static constexpr int statusRole = 257;
    static constexpr int portRole = 258;
    static constexpr int statusIconRole = 259;
    static constexpr int idRole = 266;

public slots:
    void on_dev_clicked(QListWidgetItem* item);
    QString getFwVersionWithConnection(const HxDeviceConnection& connection) const;
    void midiIn(const HxMidiData& md) override;

private:
    void buildDialog();
    void addRow(const HxDeviceConnection& connection, const QString& status,
                const QString& iconPath);
    bool isUpToDate(const HxDeviceConnection& connection) const;
    /// The pedal's identity, or for one in its boot code the product it reported.
    HxMidiIdentity productIdentity(const HxDeviceConnection& connection) const;
    /// A pedal in its boot code as the product it reported; others as they are.
    HxDeviceConnection asProduct(const HxDeviceConnection& connection) const;
    QString rowName(const HxDeviceConnection& connection) const;
    QString needsUpdateStatus(const HxDeviceConnection& connection) const;
    QString portText(const HxDeviceConnection& connection) const;
    bool canBeUpdated(const HxDeviceConnection& connection) const;

    HxDeviceConnection m_currentDevice;
    QList<HxDeviceConnection> m_needsUpdate;
    QList<HxDeviceConnection> m_sharedBus;
    QList<HxDeviceConnection> m_valid;
    QPointer<QListWidget> m_listWidget;
    QMap<quint64, HxDeviceConnection> m_rows;
    QWidget* m_parentWidget;
    QPointer<QDialog> m_dialog;
    QPointer<QPushButton> m_updateButton;
    QString m_currentFirmwarePath;
    QMap<uint, HxDeviceUpdateInfo> m_packages;
    // By connection id: the product a boot code reported.
    QMap<quint32, HxMidiIdentity> m_bootProducts;
};
