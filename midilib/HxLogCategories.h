#pragma once

#include <QLoggingCategory>

// The five categories every subsystem logs through. Messages logged without
// a category use Qt's default one, which the filter rules never switch off.
Q_DECLARE_LOGGING_CATEGORY(hxlib_dbg)
Q_DECLARE_LOGGING_CATEGORY(hxlib_errors)
Q_DECLARE_LOGGING_CATEGORY(hxlib_verbose)
Q_DECLARE_LOGGING_CATEGORY(hxlib_chkpt)
Q_DECLARE_LOGGING_CATEGORY(hxlib_io)
