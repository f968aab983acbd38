#pragma once

#include "devices/HxDeviceConnection.h"

#include <QHash>
#include <QString>
#include <QtGlobal>

/// The connection record of a pedal that is not connected: no ports (output
/// index -1 marks it offline), serial number 0, and an identity parsed from
/// an invented universal identity reply.
class HxOfflineDevice
{
public:
    /// The reply F0 7E ch 06 02 00 01 55 fam 00 pid 00 <fwver> F7.
    static HxDeviceConnection buildIdentityReply(quint8 pid, quint8 ch, quint8 fam,
                                                 const char* fwver);

    /// The serial-number text of the next offline editor of con's product:
    /// "112201440000", "112201440001", ... per product, so every offline
    /// editor has its own key. Other products keep the record's own text.
    QString nextSerialText(const HxDeviceConnection& con);

private:
    /// By product id; a product's counter starts at 0.
    QHash<int, quint16> m_counters;
};
