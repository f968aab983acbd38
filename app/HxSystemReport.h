#pragma once

#include "devices/HxDeviceConnection.h"

class QTextBrowser;

/// The plain-text system details of the About box: connected pedals,
/// operating system, screens, MIDI ports and font metrics. It lists no
/// environment variables: they may hold secrets.
class HxSystemReport
{
public:
    /// Appends the report to \a tb, one line each; \a devices are the pedals
    /// of the open editors, in the editor map's key order.
    static void populate(QTextBrowser* tb, const HxDeviceConnectionList_t& devices);
};
