#pragma once

#include "devices/HxPresetDescription.h"

#include <QMetaType>
#include <QString>

#include <bitset>
#include <vector>

// The layout descriptor of one pedal's front panel: what differs between the
// pedals on the controller side. Copies carry every field.
struct HxDevGUIInfo
{
    QString name = QStringLiteral("0"); // the pedal's serial-number text
    QString deviceName = QStringLiteral("fam12dev");
    HxFidPid_t fidPid = 0x1234;
    int knobCount = 8;
    int lampCount = 2;
    int assignButtonCount = 0;
    int panelCount = 2;
    int typeCount = 12;
    std::bitset<8> skipMask; // common slots that are skipped
    int typeOffset2 = 5;
    bool tapEnabled = false;
    std::vector<int> panelTypes; // effect types in the order their panels are made
    std::vector<int> typeList2;
    int overlayOffset = 5;
    int encoderOffset = 5;

    // '1' sets a slot, the rightmost character is slot 0.
    static std::bitset<8> skipMaskFromText(const char* text);
};

Q_DECLARE_METATYPE(HxDevGUIInfo)
