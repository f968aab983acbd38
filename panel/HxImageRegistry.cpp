/*
 * Builds resource paths by filling a template with an image name and the current resolution
 * suffix. Shared images use one fixed template, while a pedal's images take both template and name
 * from its panel record. The suffix is state shared by the whole process and guarded by a mutex.
 * It is read each time a path is formed, so paths handed out earlier keep the old one.
 */
#include "panel/HxImageRegistry.h"

#include "panel/HxPanelRecord.h"

#include <QMutex>
#include <QMutexLocker>

namespace {

const char* const defaultsTemplate = ":/ui/res/shared/Defaults%1%2.png";

QMutex suffixMutex;
// Returns a reference to the shared string, so callers hold suffixMutex for as long as they use
// it.
QString& suffixValue()
{
    static QString value;
    return value;
}

QString formPath(const char* pathTemplate, const char* name)
{
    return QString::fromLatin1(pathTemplate).arg(QLatin1String(name), HxImageRegistry::suffix());
}

// The member pointer picks which of the record's image names to use, so one lookup serves the six
// public path methods. The record is tested before the pointer is applied, as an unknown fid/pid
// finds none.
QString productPath(HxFidPid_t fidPid, const char* HxPanelImages::*name)
{
    const HxPanelRecord* record = findPanelRecord(fidPid);
    return record ? formPath(record->images.pathTemplate, record->images.*name) : QString();
}

} // namespace

QString HxImageRegistry::defaultsPath(const char* name)
{
    return formPath(defaultsTemplate, name);
}

QString HxImageRegistry::deepEditPanelPath(HxFidPid_t fidPid)
{
    return productPath(fidPid, &HxPanelImages::deepEditPanel);
}

QString HxImageRegistry::footswitchLedPath(HxFidPid_t fidPid)
{
    return productPath(fidPid, &HxPanelImages::footswitchLed);
}

QString HxImageRegistry::normalPanelPath(HxFidPid_t fidPid)
{
    return productPath(fidPid, &HxPanelImages::normalPanel);
}

QString HxImageRegistry::extendedPanelPath(HxFidPid_t fidPid)
{
    return productPath(fidPid, &HxPanelImages::extendedPanel);
}

QString HxImageRegistry::markerLabelsTremPath(HxFidPid_t fidPid)
{
    return productPath(fidPid, &HxPanelImages::markerLabelsTrem);
}

QString HxImageRegistry::markerLabelsTremWSPath(HxFidPid_t fidPid)
{
    return productPath(fidPid, &HxPanelImages::markerLabelsTremWS);
}

void HxImageRegistry::setSuffix(const QString& suffix)
{
    QMutexLocker lock(&suffixMutex);
    suffixValue() = suffix;
}

QString HxImageRegistry::suffix()
{
    // The copy to return is made before the lock is released, so a concurrent setSuffix cannot
    // change it.
    QMutexLocker lock(&suffixMutex);
    return suffixValue();
}

const QStringList& HxImageRegistry::imageNames()
{
    // These are bare names, without product prefix, suffix or extension.
    static const QStringList names = {
        "PanelDEEPEDIT",
        "PanelMIDICLDEEPEDIT",
        "PanelDEEPEDIT_WCLK",
        "PanelDEFAULT",
        "PanelDEFAULT_NO_TAP",
        "PanelEXTENDED",
        "PanelEXTENDED_NO_TAP",
        "FootswitchLED",
        "ButtonASSIGN",
        "ButtonSETHEEL",
        "ButtonSETTOE",
        "ButtonTAP",
        "CharSetlarge94x112px",
        "CharSetsmall36x42px",
        "Knoblarge",
        "Knobsmall",
        "Knobswitchlarge12STEPS",
        "P1P2Labels",
        "P1P2LabelsTrem",
        "P1P2LabelsTremWS",
        "Knobswitchsmall2STEPS",
        "Knobswitchsmall3STEPS",
        "Knobswitchsmall4STEPS",
        "Knobswitchsmall5STEPS",
        "Knobswitchsmall6STEPS",
        "Knobswitchsmall7STEPS",
        "Knobswitchsmall8STEPS",
        "Knobswitchsmall9STEPS",
        "Knobswitchsmall11STEPS",
        "Knobswitchsmall12STEPS",
        "Knobswitchsmall16STEPS",
        "KnobswitchTYPE",
        "SwitchTYPE",
        "PushknobVALUE",
        "Switch2STEPS",
        "Tabs",
        "WindowbgTILE",
    };
    return names;
}
