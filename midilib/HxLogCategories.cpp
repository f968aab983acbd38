#include "midilib/HxLogCategories.h"

// Q_LOGGING_CATEGORY creates each category on first use, thread-safely.
Q_LOGGING_CATEGORY(hxlib_dbg, "hxlib_dbg")
Q_LOGGING_CATEGORY(hxlib_errors, "hxlib_errors")
Q_LOGGING_CATEGORY(hxlib_verbose, "hxlib_verbose")
Q_LOGGING_CATEGORY(hxlib_chkpt, "hxlib_chkpt")
Q_LOGGING_CATEGORY(hxlib_io, "hxlib_io")
