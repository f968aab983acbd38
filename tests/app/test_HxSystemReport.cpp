/*
 * Fills a text browser with the system report and checks its lines: the pedals, then the system,
 * screens, MIDI ports and the rest. pedal() takes its identity from a simulated pedal, reportOf()
 * renders the report and splits it, and section() cuts out the block below a title. The JACK
 * fixture supplies the source and sink port names that the report must list.
 */
#include "app/HxSystemReport.h"
#include "tests/support/JackMidiPeer.h"
#include "tools/pedalsim/HxPedalSim.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTextBrowser>

namespace {

// Runs while statics are initialised, so the registration is done before the first test starts.
const bool jackRegistered = registerJackTestEnvironment();

// Device id 2 appears in the report as channel 3. Without ports the pedal is listed as offline.
HxDeviceConnection pedal(int product, bool online)
{
    HxPedalSimConfig config;
    config.product = product;
    config.deviceId = 2;
    const HxPedalSim sim(config);
    HxDeviceConnection c;
    c.setIdentityFromReply(sim.identityReply());
    c.setEsn(0xABC);
    if (online) {
        c.setInPort(1, QStringLiteral("iface in"));
        c.setOutPort(2, QStringLiteral("iface out"));
    }
    return c;
}

QStringList reportOf(const HxDeviceConnectionList_t& devices)
{
    QTextBrowser tb;
    HxSystemReport::populate(&tb, devices);
    // The cursor has to be back at the start after the text is inserted, so that the reader begins
    // at the top.
    EXPECT_EQ(tb.textCursor().position(), 0);
    EXPECT_EQ(tb.lineWrapMode(), QTextEdit::NoWrap);
    return tb.toPlainText().split(QLatin1Char('\n'));
}

// Gives the lines below the title up to the next empty one. A missing title gives an empty list,
// so a check on its content fails without an index out of range.
QStringList section(const QStringList& lines, const QString& title)
{
    const int at = lines.indexOf(title);
    QStringList out;
    for (int i = at + 1; at >= 0 && i < lines.size() && !lines.at(i).isEmpty(); ++i) {
        out << lines.at(i);
    }
    return out;
}

} // namespace

using HxSystemReportTest = JackPeerTest;

TEST_F(HxSystemReportTest, ListsPedalsScreensAndPortsButNoEnvironment)
{
    // A made-up variable whose value must not turn up in the report. Both variables are removed
    // right after the report is made, before a failing check could leave them set.
    qputenv("KAVRI_TEST_SECRET", "hunter2");
    qputenv("USERNAME", "tester");
    const QStringList lines = reportOf({pedal(2, false), pedal(1, true)});
    qunsetenv("KAVRI_TEST_SECRET");
    qunsetenv("USERNAME");

    const int devices = lines.indexOf(QStringLiteral("CONNECTED DEVICES"));
    ASSERT_EQ(devices, 0);
    EXPECT_EQ(
        lines.mid(1, 6),
        (QStringList{"Kelvane ** offline device **", "",
                     "    Drevon v" + pedal(1, true).midiIdentity().versionText() + " on MIDI ch 3",
                     "        esn:      ABC",
                     "        midi in port: iface in   out port: iface out", ""}));
    // value() gives an empty string when the section is too short, so the check fails instead of
    // the program.
    EXPECT_EQ(section(lines, QStringLiteral("SYSTEM")).value(1),
              QStringLiteral("    User: tester"));
    const QStringList screens = section(lines, QStringLiteral("SCREENS"));
    ASSERT_EQ(screens.size(), QGuiApplication::screens().size());
    EXPECT_TRUE(screens.first().startsWith(QStringLiteral("    #0, (")));
    EXPECT_TRUE(
        section(lines, QStringLiteral("MIDI IN")).contains(QStringLiteral("    ") + source));
    EXPECT_TRUE(section(lines, QStringLiteral("MIDI OUT")).contains(QStringLiteral("    ") + sink));
    EXPECT_TRUE(section(lines, QStringLiteral("MISC"))
                    .value(0)
                    .startsWith(QStringLiteral("   'X' Size: (")));
    const QString all = lines.join(QLatin1Char('\n'));
    EXPECT_FALSE(all.contains(QStringLiteral("hunter2")));
    EXPECT_FALSE(all.contains(QStringLiteral("ENVIRONMENT")));
}

TEST_F(HxSystemReportTest, NoEditorsNoUser)
{
    qunsetenv("USERNAME");
    // With no pedals, one line is left ahead of SYSTEM, which therefore stands at index 1.
    const QStringList lines = reportOf({});
    EXPECT_EQ(lines.value(1), QStringLiteral("SYSTEM"));
    EXPECT_FALSE(lines.join(QLatin1Char('\n')).contains(QStringLiteral("User:")));
}
