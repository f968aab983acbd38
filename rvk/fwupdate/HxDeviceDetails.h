#pragma once

#include "midilib/HxMidiData.h"
#include "midilib/HxMidiIdentity.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QString>

/// What a firmware update works from: the pedal's identity, its product's
/// preset-transfer settings, its display name and picture, and whether the
/// boot code is spoken in blind mode.
class HxDeviceDetails
{
public:
    HxDeviceDetails();

    /// Empties the record but keeps name, presetRequest and the two read patterns.
    void clear();
    /// Fills the record for the pedal that sent identityReply. The product is
    /// chosen by the first product word deviceName contains; a name with none
    /// (a pedal running its boot code) gives the boot-code row.
    void fill(const HxMidiData& identityReply, const QString& deviceName);

    HxMidiIdentity identity;
    quint8 presetNumberOffset = 0;
    quint16 presetSize = 0;
    quint16 presetCount = 0;
    quint16 checksumStart = 0;
    quint16 presetsPerRow = 0;
    quint16 checksumLength = 0;
    quint16 checksumOffset = 0;
    quint16 nameLength = 0;
    quint16 nameOffset = 0;
    HxMidiData presetMessage;
    HxMidiData factoryPresetMessage;
    QRegularExpression writeReplyPattern;
    QRegularExpression nakPattern;
    QRegularExpression ackPattern;
    QString name;
    QByteArray presetRequest;
    QString imagePath;
    QRegularExpression readReplyPattern;
    QRegularExpression readRequestPattern;
    bool blindMode = false;
};
