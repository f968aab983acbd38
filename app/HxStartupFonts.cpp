/*
 * Splits the font set-up into two worker jobs that share one run-once parse of the configuration.
 * Asking that parse for its result() waits for it or performs it.
 */
#include "app/HxStartupFonts.h"

#include "cmn/qt/qcmn/HxOnceJob.h"
#include "app/HxStartupWorkers.h"

#include <QFontDatabase>

#include <fontconfig/fontconfig.h>

#include <memory>

namespace {

using Job = HxOnceJob<void>;

// Set on the GUI thread before any other thread reads it.
std::shared_ptr<Job>& configurationParse()
{
    static std::shared_ptr<Job> parse;
    return parse;
}

} // namespace

namespace HxStartupFonts {

void startConfiguration()
{
    if (configurationParse()) {
        return;
    }
    configurationParse() = std::make_shared<Job>([] { FcInit(); });
    HxStartupWorkers::post([parse = configurationParse()] { parse->run(); });
}

void startDatabase()
{
    static bool started = false;
    if (started) {
        return;
    }
    started = true;
    startConfiguration();
    // Taking the parse's result first keeps the database from reading an unparsed configuration;
    // families() is called just to make it fill.
    HxStartupWorkers::post([parse = configurationParse()] {
        parse->result();
        (void)QFontDatabase().families();
    });
}

void awaitConfiguration()
{
    if (configurationParse()) {
        configurationParse()->result();
    }
}

} // namespace HxStartupFonts
