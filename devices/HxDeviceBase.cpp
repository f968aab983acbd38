/*
 * Keeps a pedal model's connection and its links to the front panel and the global parameters, and
 * gives the optional virtual hooks neutral defaults.
 */
#include "devices/HxDeviceBase.h"

#include "devices/HxFam12GlobalParams.h"
#include "devices/HxIFrontPanel.h"

HxDeviceBase::HxDeviceBase(const HxDeviceConnection& connection)
    : QObject(nullptr), m_connection(connection)
{}

HxDeviceBase::~HxDeviceBase() = default;

void HxDeviceBase::attachFrontPanel(HxIFrontPanel* panel)
{
    m_panel = panel;
}

HxIFrontPanel* HxDeviceBase::frontPanel() const
{
    return m_panel.data();
}

HxFam12GlobalParams* HxDeviceBase::globalParams() const
{
    return m_globals.data();
}

void HxDeviceBase::attachGlobalParams(HxFam12GlobalParams* params)
{
    // Stored before the hook runs, because an override such as HxDeviceFamily12's reads it back
    // through globalParams(). Attaching null only clears the link.
    m_globals = params;
    if (params) {
        globalParamsAttached();
    }
}

void HxDeviceBase::onDeferredSetup() {}

void HxDeviceBase::setPresetModified(bool) {}

bool HxDeviceBase::hasFeature(int) const
{
    return false;
}

int HxDeviceBase::presetNumber() const
{
    return 0;
}

int HxDeviceBase::heightForWidth(int) const
{
    return -1;
}

void HxDeviceBase::on_reportDirty(bool) {}

void HxDeviceBase::globalParamsAttached() {}
