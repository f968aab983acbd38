/*
 * Runs a simulated pedal, or several sharing one pair of virtual MIDI ports, until Ctrl-C or a
 * termination signal. The command line is turned into a pedal config, message faults and boot
 * faults, and a bad value ends the process with a message before the ports open. The order then
 * matters: pedals are added, presets loaded and faults set, and only after that do the ports open
 * and the Qt event loop take over. A signal handler and a timer share one flag that ends the loop,
 * after which the ports close and the presets can be saved.
 */
#include "midilib/HxLogCategories.h"
#include "tools/pedalsim/HxPedalSimPorts.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

// Written by the signal handler and read by the poll timer in main(). It is the only link between
// the two.
std::atomic<bool> g_stop{false};

void requestStop(int)
{
    // Setting a flag is all that happens here, because Qt calls such as quit() must not be made
    // from a signal handler.
    g_stop = true;
}

// Does not return: std::exit ends the process with status 2. The parse helpers rely on that, since
// the code after a failed check would go on to use the bad value.
void fatal(const QString& text)
{
    std::fprintf(stderr, "kavri-pedalsim: %s\n", qPrintable(text));
    std::exit(2);
}

// "184" or "0.1.8.4".
int parseFirmware(const QString& text)
{
    static const QRegularExpression dotted(
        QStringLiteral("^([0-9])\\.([0-9])\\.([0-9])\\.([0-9])$"));
    const QRegularExpressionMatch m = dotted.match(text);
    if (m.hasMatch()) {
        return (m.captured(1) + m.captured(2) + m.captured(3) + m.captured(4)).toInt();
    }
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok || v < 0 || v > 9999) {
        fatal(QStringLiteral("--firmware wants four digits (184) or a version (0.1.8.4): %1")
                  .arg(text));
    }
    return v;
}

// Both bounds are inclusive, and option is given without its dashes. The user's text goes in as
// the last argument, so a "%1" typed by the user is not replaced by a later one.
int parseInt(const QString& option, const QString& text, int min, int max)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok || v < min || v > max) {
        fatal(QStringLiteral("--%1 wants a number from %2 to %3: %4")
                  .arg(option)
                  .arg(min)
                  .arg(max)
                  .arg(text));
    }
    return v;
}

// Turns a pick option into a fault pick. Text that does not parse ends the process, so callers can
// use the result unchecked.
HxPedalFaultPick parsePick(const QString& option, const QString& text)
{
    HxPedalFaultPick pick;
    if (!HxPedalFaultPick::parse(text, &pick)) {
        fatal(QStringLiteral("--%1 wants N, N-M, N-, *N or all: %2").arg(option, text));
    }
    return pick;
}

// "ostrel" or "ostrel:2".
HxPedalSimConfig parseShared(const QString& text)
{
    // "ostrel:2" splits into the product and device id 2. Plain "ostrel" gives one part and keeps
    // the config's default id, and "ostrel:2:1" gives three parts and is refused.
    const QStringList parts = text.split(QLatin1Char(':'));
    HxPedalSimConfig config;
    config.product = HxPedalSim::productFromName(parts.value(0));
    if (config.product == 0 || parts.size() > 2) {
        fatal(QStringLiteral("--share wants a product and an optional device id (ostrel:2): %1")
                  .arg(text));
    }
    // "ostrel:" also has two parts, but the empty second one is not a number, so parseInt refuses
    // it.
    if (parts.size() == 2) {
        config.deviceId = parseInt(QStringLiteral("share"), parts.at(1), 0, 126);
    }
    return config;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Velmari"));
    QCoreApplication::setApplicationName(QStringLiteral("Kavri"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "A stand-in Drevon, Kelvane or Ostrel on a pair of virtual MIDI ports.\n"
        "Fault picks: N (the Nth), N-M, N- (from the Nth on), *N (every Nth), all."));
    parser.addHelpOption();
    // Only product and device-id carry defaults here, so their values can be read without asking
    // isSet(). For the others, the default named in the help text is not set by the parser.
    const QList<QCommandLineOption> options{
        {"product", "drevon, kelvane or ostrel (drevon).", "product", "drevon"},
        {"name", "Port name (\"Stand-in <product>\").", "name"},
        {"device-id", "Identity channel byte, 0..126 (0).", "id", "0"},
        {"serial", "Serial number in hex.", "hex"},
        {"firmware", "Firmware version, 184 or 0.1.8.4 (the product's minimum).", "version"},
        {"load", "Take the presets from a .syx file.", "file"},
        {"save", "Save the presets to a .syx file on exit.", "file"},
        {"api", "MIDI back end (alsa, jack, ...).", "api"},
        {"share", "Another pedal on the same ports, product[:id]; repeatable.", "pedal"},
        {"verbose", "Print every message in and out."},
        {"drop", "Drop these answers.", "pick"},
        {"late", "Send these answers late.", "pick"},
        {"late-ms", "How late (1050).", "ms"},
        {"delay", "Delay every answer.", "ms"},
        {"notices", "Send an unasked notice before these answers.", "pick"},
        {"refuse-reads", "Refuse these preset reads.", "pick"},
        {"short-read-refusal", "Refuse reads as header 47 F7."},
        {"refuse-writes", "Refuse these preset writes.", "pick"},
        {"corrupt-checksum", "Corrupt the checksum of these read replies.", "pick"},
        {"wrong-number", "Answer these reads and writes for the preset before.", "pick"},
        {"refuse-serial-writes", "Refuse these serial-number writes.", "pick"},
        {"ignore-checksums", "Leave these segment checksum requests unanswered.", "pick"},
        {"silent-after", "Fall silent after this many messages.", "count"},
        {"invalid-serial-sum", "Start with a serial number whose sum is wrong."},
        {"short-serial", "Send the serial number in the 15-byte form."},
        {"serial-ack-21", "Answer serial writes with 21 before 45 or 46."},
    };
    parser.addOptions(options);
    // The boot options have to be registered before process(), which exits with an error on any
    // option it does not know.
    HxPedalSimBootFaults::addOptions(parser);
    parser.process(app);
    if (!parser.positionalArguments().isEmpty()) {
        fatal(QStringLiteral("unexpected argument %1").arg(parser.positionalArguments().first()));
    }

    HxPedalSimConfig config;
    config.product = HxPedalSim::productFromName(parser.value("product"));
    if (config.product == 0) {
        fatal(QStringLiteral("--product wants drevon, kelvane or ostrel: %1")
                  .arg(parser.value("product")));
    }
    config.deviceId = parseInt(QStringLiteral("device-id"), parser.value("device-id"), 0, 126);
    if (parser.isSet("serial")) {
        bool ok = false;
        config.serialNumber = parser.value("serial").toULongLong(&ok, 16);
        // The shift leaves something only if a bit above the lowest 49 is set, so 1FFFFFFFFFFFF is
        // the largest serial accepted. Zero is refused as well.
        if (!ok || config.serialNumber == 0 || config.serialNumber >> 49) {
            fatal(QStringLiteral("--serial wants a non-zero hex number of at most 49 bits"));
        }
    }
    if (parser.isSet("firmware")) {
        config.firmwareVersion = parseFirmware(parser.value("firmware"));
    }
    config.invalidSerialSum = parser.isSet("invalid-serial-sum");
    config.shortSerialReply = parser.isSet("short-serial");
    config.serialAckWith21 = parser.isSet("serial-ack-21");

    // Each value is assigned only when its option was given, so the struct's own defaults stand
    // otherwise. The two delays are limited to 600000 ms, ten minutes.
    HxPedalSimFaults faults;
    if (parser.isSet("drop")) {
        faults.drop = parsePick("drop", parser.value("drop"));
    }
    if (parser.isSet("late")) {
        faults.late = parsePick("late", parser.value("late"));
    }
    if (parser.isSet("late-ms")) {
        faults.lateMs = parseInt("late-ms", parser.value("late-ms"), 0, 600000);
    }
    if (parser.isSet("delay")) {
        faults.replyDelayMs = parseInt("delay", parser.value("delay"), 0, 600000);
    }
    if (parser.isSet("notices")) {
        faults.noticeBefore = parsePick("notices", parser.value("notices"));
    }
    if (parser.isSet("refuse-reads")) {
        faults.refuseRead = parsePick("refuse-reads", parser.value("refuse-reads"));
    }
    faults.shortReadRefusal = parser.isSet("short-read-refusal");
    if (parser.isSet("refuse-writes")) {
        faults.refuseWrite = parsePick("refuse-writes", parser.value("refuse-writes"));
    }
    if (parser.isSet("corrupt-checksum")) {
        faults.corruptChecksum = parsePick("corrupt-checksum", parser.value("corrupt-checksum"));
    }
    if (parser.isSet("wrong-number")) {
        faults.wrongNumber = parsePick("wrong-number", parser.value("wrong-number"));
    }
    if (parser.isSet("refuse-serial-writes")) {
        faults.refuseSerialWrite =
            parsePick("refuse-serial-writes", parser.value("refuse-serial-writes"));
    }
    if (parser.isSet("ignore-checksums")) {
        faults.ignoreChecksum = parsePick("ignore-checksums", parser.value("ignore-checksums"));
    }
    if (parser.isSet("silent-after")) {
        // The limit, 1073741824, still fits a 32-bit int. Zero is refused, so at least one message
        // must be counted.
        faults.silentAfter = parseInt("silent-after", parser.value("silent-after"), 1, 1 << 30);
    }

    HxPedalSimBootFaults bootFaults;
    QString bootError;
    if (!HxPedalSimBootFaults::fromOptions(parser, &bootFaults, &bootError)) {
        fatal(bootError);
    }

    HxPedalSimPorts ports;
    ports.setApi(parser.value("api"));
    // This first pedal is the one that --load, --save, the boot faults and the default port name
    // apply to.
    const std::shared_ptr<HxPedalSim> pedal = ports.addPedal(config);
    QString error;
    if (parser.isSet("load") && !pedal->loadSyx(parser.value("load"), &error)) {
        fatal(error);
    }
    pedal->setFaults(faults);
    pedal->bootCode().setFaults(bootFaults);
    // values() returns every --share given. These pedals get the same message faults as the first
    // one, but not its boot faults, serial, firmware or loaded presets.
    for (const QString& shared : parser.values("share")) {
        ports.addPedal(parseShared(shared))->setFaults(faults);
    }

    // The newline separates two rules: debug output is off for all hxlib_ categories, and info
    // output of hxlib_io follows --verbose.
    QLoggingCategory::setFilterRules(QStringLiteral("hxlib_*.debug=false\nhxlib_io.info=%1")
                                         .arg(parser.isSet("verbose") ? "true" : "false"));
    ports.setTrace(parser.isSet("verbose"));
    const QString name = parser.isSet("name") ? parser.value("name")
                                              : QStringLiteral("Stand-in ") + pedal->productName();
    if (!ports.open(name, &error)) {
        fatal(error);
    }
    for (const std::shared_ptr<HxPedalSim>& p : ports.pedals()) {
        // The cast matches %llX exactly, which a variadic call needs whatever integer type
        // serialNumber() returns.
        std::printf("%s, serial %llX, on \"%s\" and \"%s\"\n", qPrintable(p->label()),
                    static_cast<unsigned long long>(p->serialNumber()),
                    qPrintable(ports.inputClientName()), qPrintable(ports.outputClientName()));
    }
    std::printf("Ctrl-C stops.\n");
    // Output to a pipe is normally block buffered, so without the flush a script waiting for these
    // lines might not see them while the simulator runs.
    std::fflush(stdout);

    // Until this point a signal has its default effect and ends the process at once, without the
    // save below.
    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);
    // A signal does not wake the event loop by itself, so the flag is checked every 100 ms. A stop
    // therefore takes about a tenth of a second at most while the loop is idle.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app, [] {
        if (g_stop) {
            QCoreApplication::quit();
        }
    });
    poll.start(100);
    app.exec();

    // Reached only once the loop has quit. The ports close before the save, and a save that fails
    // still ends with status 2 through fatal().
    ports.close();
    if (parser.isSet("save") && !pedal->saveSyx(parser.value("save"), &error)) {
        fatal(error);
    }
    return 0;
}
