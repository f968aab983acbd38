#include "panel/HxImageRegistry.h"

#include <QMutex>
#include <QMutexLocker>

namespace {

// One row per pedal: its path template and its names for its own images.
struct ProductImages
{
    HxFidPid_t fidPid;
    const char* pathTemplate;
    const char* deepEditPanel;
    const char* footswitchLed;
    const char* normalPanel;
    const char* extendedPanel;
    const char* markerLabelsTrem;
    const char* markerLabelsTremWS;
};

const ProductImages productImages[] = {
    {0x120001, ":/ui/res/pid1/Drevon%1%2.png", "PanelDEEPEDIT_WCLK", "FootswitchLED",
     "PanelDEFAULT_NO_TAP", "PanelEXTENDED_NO_TAP", "", ""},
    {0x120002, ":/ui/res/pid2/Kelvane%1%2.png", "PanelMIDICLDEEPEDIT", "FootswitchLED",
     "PanelDEFAULT_NO_TAP", "PanelEXTENDED_NO_TAP", "P1P2LabelsTrem", "P1P2LabelsTremWS"},
    {0x120003, ":/ui/res/pid3/Ostrel%1%2.png", "PanelDEEPEDIT", "FootswitchLED", "PanelDEFAULT",
     "PanelEXTENDED", "", ""},
};

const char* const defaultsTemplate = ":/ui/res/shared/Defaults%1%2.png";

QMutex suffixMutex;
QString& suffixValue()
{
    static QString value;
    return value;
}

QString formPath(const char* pathTemplate, const char* name)
{
    return QString::fromLatin1(pathTemplate).arg(QLatin1String(name), HxImageRegistry::suffix());
}

QString productPath(HxFidPid_t fidPid, const char* ProductImages::*name)
{
    for (const ProductImages& row : productImages) {
        if (row.fidPid == fidPid) {
            return formPath(row.pathTemplate, row.*name);
        }
    }
    return QString();
}

} // namespace

QString HxImageRegistry::defaultsPath(const char* name)
{
    return formPath(defaultsTemplate, name);
}

QString HxImageRegistry::deepEditPanelPath(HxFidPid_t fidPid)
{
    return productPath(fidPid, &ProductImages::deepEditPanel);
}

QString HxImageRegistry::footswitchLedPath(HxFidPid_t fidPid)
{
    return productPath(fidPid, &ProductImages::footswitchLed);
}

QString HxImageRegistry::normalPanelPath(HxFidPid_t fidPid)
{
    return productPath(fidPid, &ProductImages::normalPanel);
}

QString HxImageRegistry::extendedPanelPath(HxFidPid_t fidPid)
{
    return productPath(fidPid, &ProductImages::extendedPanel);
}

QString HxImageRegistry::markerLabelsTremPath(HxFidPid_t fidPid)
{
    return productPath(fidPid, &ProductImages::markerLabelsTrem);
}

QString HxImageRegistry::markerLabelsTremWSPath(HxFidPid_t fidPid)
{
    return productPath(fidPid, &ProductImages::markerLabelsTremWS);
}

void HxImageRegistry::setSuffix(const QString& suffix)
{
    QMutexLocker lock(&suffixMutex);
    suffixValue() = suffix;
}

QString HxImageRegistry::suffix()
{
    QMutexLocker lock(&suffixMutex);
    return suffixValue();
}

const QStringList& HxImageRegistry::imageNames()
{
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
