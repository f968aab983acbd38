#pragma once

#include "devices/HxAltParamInfo.h"

#include <QMetaType>
#include <QString>
#include <QtGlobal>

/// One change of one front-panel control: which control, its position as a
/// fraction and the range that turns the fraction into the pedal's integer
/// value. The front panel fills it; the device model reads, completes and
/// sometimes rewrites it.
struct HxCtrlValue
{
    int potIndex = -1;
    HxAltParamInfo altParam1;
    HxAltParamInfo altParam2;
    bool isP1 = false;
    bool isP2 = false;
    quint8 cc = 255;
    bool isLed = false;
    QString ctrlName;
    QString prefix;
    int index = 0;
    int panel = 0;
    QString subControl;
    double value = 0.0;
    double min = 0.0;
    double max = 0.0;
    bool valid = false;
    int kind = 0;

    /// value × max + min, truncated toward zero.
    int rawValue() const;
    /// steps truncated toward zero, where a fraction k / n multiplied back
    /// by n counts as k, though it comes out a hair below.
    static int truncatedSteps(double steps);
    /// A record that fails this is never sent.
    bool isValid() const;
    bool isDeepEdit() const;
    bool isAssignablePot() const;

    /// Fills the record from a scene control's name ("pot_3", "enc_0.btn", "alt_5_2").
    void setFromName(const QString& name, double value, quint32 min, quint32 max);
    /// Fills the record as the parameter control prefix_param (prefix_param_panel
    /// for a panel of 0 or more); value is in the range's units.
    void setFromParam(const QString& prefix, int param, int value, quint32 min, quint32 max,
                      int panel);

    QString toDebugString() const;

    /// Name, flags, cc and panel take no part; a lamp change never equals anything.
    bool operator==(const HxCtrlValue& other) const;
    bool operator!=(const HxCtrlValue& other) const { return !(*this == other); }
};

Q_DECLARE_METATYPE(HxCtrlValue)
