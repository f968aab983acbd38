#pragma once

#include "devices/HxDeviceConnection.h"
#include "midilib/HxMidiData.h"

#include <QByteArray>

// A connection as the scan makes it from an identity reply: product, firmware
// number (four digits) and MIDI channel.
inline HxDeviceConnection modelConnection(int product, int firmware, int channel = 0)
{
    QByteArray reply = QByteArray::fromHex("F07E000602000155120000000000000000F7");
    reply[2] = static_cast<char>(channel);
    reply[10] = static_cast<char>(product);
    const QByteArray digits = QByteArray::number(firmware).rightJustified(4, '0');
    for (int i = 0; i < 4; ++i) {
        reply[12 + i] = digits.at(i);
    }
    HxDeviceConnection connection;
    connection.setIdentityFromReply(HxMidiData(reply));
    return connection;
}

// Firmware numbers with every feature, and with none.
constexpr int allFeatures = 9999;
constexpr int noFeatures = 1;
