#pragma once

#include <QString>

/// Test firmware kept in the folder "hxfw_off" on the user's desktop, for
/// people who try firmware before it is published. Its images go through
/// the same whole-image check as every other.
class HxTestFirmware
{
public:
    /// The desktop folder followed by "/hxfw_off".
    static QString folder();
    /// The word test images of the pedal carry: "Quenna", "KELVANE" or
    /// "OSTREL", by the first product word in deviceName; empty for others.
    static QString productWord(const QString& deviceName);
    /// The last .syx file listed in dir whose base name holds the pedal's
    /// word; empty when none does.
    static QString find(const QString& dir, const QString& deviceName);
};
