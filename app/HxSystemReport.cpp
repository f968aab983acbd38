/*
 * Builds a plain-text report in a text browser, section by section from devices to font metrics.
 * The populate method writes the headings and hands the device, screen and port details to
 * file-local helpers that append to the same browser, so call order is the report's order.
 * Existing text is not cleared first.
 */
#include "app/HxSystemReport.h"

#include "midilib/HxMidiIn.h"
#include "midilib/HxMidiOut.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QScreen>
#include <QSysInfo>
#include <QTextBrowser>

namespace {

void appendDevice(QTextBrowser* tb, const HxDeviceConnection& c)
{
    // An output port index of -1 marks an offline device, which gets its name but no version,
    // serial or port lines.
    if (c.outPortIndex() == -1) {
        tb->append(c.deviceName() + QStringLiteral(" ** offline device **"));
    } else {
        // The channel is stored from zero, so a stored 0 is shown as 1.
        tb->append(QStringLiteral("    ") + c.deviceName() + QStringLiteral(" v") +
                   c.midiIdentity().versionText() + QStringLiteral(" on MIDI ch ") +
                   QString::number(c.midiIdentity().channel() + 1));
        tb->append(QStringLiteral("        esn: %1").arg(c.esnString(), 8));
        // Both names go in with one arg call, so a port name that itself contains "%2" is not
        // substituted again.
        tb->append(QStringLiteral("        midi in port: %1   out port: %2")
                       .arg(c.inPortName(), c.outPortName()));
    }
    tb->append(QString());
}

void appendScreens(QTextBrowser* tb)
{
    int n = 0;
    for (const QScreen* s : QGuiApplication::screens()) {
        // Each arg call fills the lowest marker left, not the next in the text: the fifth, n,
        // lands in %5 at the front.
        tb->append(QStringLiteral("    #%5, (%1px X %2px) (%6mm X %7mm) | px ratio: %8 | "
                                  "physical DPI: %3 logical DPI: %4")
                       .arg(s->size().width())
                       .arg(s->size().height())
                       .arg(s->physicalDotsPerInch())
                       .arg(s->logicalDotsPerInch())
                       .arg(n++)
                       .arg(s->physicalSize().width())
                       .arg(s->physicalSize().height())
                       .arg(s->devicePixelRatio()));
    }
}

void appendPorts(QTextBrowser* tb, HxMidi& port)
{
    if (port.init()) {
        for (const QString& name : port.portNames()) {
            tb->append(QStringLiteral("    %1").arg(name));
        }
    }
    // Reached after a failed init too, which leaves only the blank line under the heading.
    port.shutdown();
    tb->append(QString());
}

} // namespace

void HxSystemReport::populate(QTextBrowser* tb, const HxDeviceConnectionList_t& devices)
{
    tb->setLineWrapMode(QTextEdit::NoWrap);
    QFont fixed(QStringLiteral("Monospace"));
    // The hint makes Qt fall back to a fixed-pitch font where no "Monospace" family exists.
    fixed.setStyleHint(QFont::TypeWriter);
    tb->setFont(fixed);

    tb->append(QStringLiteral("CONNECTED DEVICES"));
    for (const HxDeviceConnection& c : devices) {
        appendDevice(tb, c);
    }
    tb->append(QStringLiteral("SYSTEM"));
    tb->append(QStringLiteral("    %1, %3")
                   .arg(QSysInfo::prettyProductName(), QSysInfo::currentCpuArchitecture()));
    const QString user = qEnvironmentVariable("USERNAME");
    if (!user.isEmpty()) {
        tb->append(QStringLiteral("    User: %1").arg(user));
    }
    tb->append(QString());
    tb->append(QStringLiteral("SCREENS"));
    appendScreens(tb);
    tb->append(QString());
    tb->append(QStringLiteral("MIDI IN"));
    HxMidiIn in;
    appendPorts(tb, in);
    tb->append(QStringLiteral("MIDI OUT"));
    HxMidiOut out;
    appendPorts(tb, out);
    tb->append(QStringLiteral("MISC"));
    const QFontMetrics metrics(QApplication::font());
    tb->append(QStringLiteral("   'X' Size: (%1px X %2px)")
                   .arg(metrics.horizontalAdvance(QLatin1Char('X')))
                   .arg(metrics.height()));
    // Appending can leave the view at the end; this brings the first heading back into sight.
    tb->moveCursor(QTextCursor::Start);
}
