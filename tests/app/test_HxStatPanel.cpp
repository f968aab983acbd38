/*
 * Builds the status panel for made-up pedal connections and checks what it shows and what it
 * reports: label texts, display mode choices, MIDI lamps, the status line and the pedal's picture.
 * pedal() makes a connection from a formatted identity reply, and Panel installs the built layout
 * in a host widget, through which the tests find labels. Lamps and status messages run on timers,
 * so those tests keep the event loop going while they measure.
 */
#include "app/HxImgLabel.h"
#include "app/HxLed.h"
#include "app/HxStatPanel.h"
#include "devices/HxDeviceConnection.h"

#include "tests/app/AppTestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// The vv and cstr places take the arguments in order: channel, 0x12, product, firmware text. The
// channel counts from 0, while the panel shows it from 1, so 15 appears as 16.
HxDeviceConnection pedal(int product, int channel, const char* firmware)
{
    HxDeviceConnection connection;
    HxMidiData reply;
    reply.format("F0 7E vv 06 02 00 01 55 vv 00 vv 00 cstr F7", channel, 0x12, product, firmware);
    connection.setIdentityFromReply(reply);
    connection.setInPort(1, QStringLiteral("Stand-in in"));
    connection.setOutPort(2, QStringLiteral("Stand-in out"));
    connection.setEsn(0x1A2B3C);
    return connection;
}

// A built panel installed in a host, as the editor does.
struct Panel
{
    // Declared before the panel, which is given its address. Members are destroyed in reverse
    // order, so the host is still alive while the panel goes.
    QWidget host;
    HxStatPanel panel{&host};

    explicit Panel(const HxDeviceConnection& connection)
    {
        // setLayout makes the host the parent of the widgets in the layout, which is why
        // findChildren on the host reaches them.
        host.setLayout(panel.build(connection));
    }

    // Image labels and lamps are found as QLabels too, but carry pictures, so they are left out of
    // the texts.
    QStringList labelTexts() const
    {
        QStringList texts;
        for (const QLabel* label : host.findChildren<QLabel*>()) {
            if (!qobject_cast<const HxImgLabel*>(label) && !qobject_cast<const HxLed*>(label)) {
                texts << label->text();
            }
        }
        return texts;
    }

    // Exactly one label must hold the part: a value shown twice fails just as a missing one does.
    bool shows(const QString& part) const { return labelTexts().filter(part).size() == 1; }

    QStringList choices() const
    {
        QStringList texts;
        for (const QAction* action : panel.displayModeBar()->actions()) {
            texts << action->text();
        }
        return texts;
    }

    // Gives null when no action has this text. The tests use the result at once, so ask for a
    // choice that the product has.
    QAction* choice(const QString& text) const
    {
        for (QAction* action : panel.displayModeBar()->actions()) {
            if (action->text() == text) {
                return action;
            }
        }
        return nullptr;
    }
};

} // namespace

TEST(StatPanel, FirmwareText)
{
    // The first digit comes before the point and the next two after it: 105 gives v1.05, and 1234
    // gives v1.23 with its last digit dropped. 12 and 0 have fewer than three digits and give
    // question marks.
    const struct
    {
        int number;
        const char* text;
    } cases[] = {{105, "v1.05"}, {1234, "v1.23"}, {12, "????"}, {0, "????"}, {999, "v9.99"}};
    for (const auto& c : cases) {
        EXPECT_EQ(HxStatPanel::firmwareText(c.number), QString::fromLatin1(c.text)) << c.number;
    }
}

TEST(StatPanel, ShowsThePedalsDataAndOfflineAsNotAvailable)
{
    // The closing tag in front of a value ties it to the end of its caption, so a number elsewhere
    // in a label does not match. Firmware 0999 is what makes a pedal count as offline here.
    const struct
    {
        int channel;
        const char* firmware;
        QStringList expected;
    } cases[] = {
        {0,
         "0105",
         {"</font> v1.05", "</font> 1A2B3C", "MIDI CH</b></font> 1", "</font> Stand-in in",
          "</font> Stand-in out"}},
        {15, "1234", {"</font> v1.23", "MIDI CH</b></font> 16"}},
        {3, "0999", {"</font> OFFLINE"}},
    };
    for (const auto& c : cases) {
        Panel p(pedal(1, c.channel, c.firmware));
        for (const QString& part : c.expected) {
            EXPECT_TRUE(p.shows(part)) << c.firmware << ": " << part.toStdString() << " in "
                                       << p.labelTexts().join(QLatin1Char('|')).toStdString();
        }
    }
    Panel offline(pedal(2, 0, "0999"));
    EXPECT_EQ(offline.labelTexts().filter(QStringLiteral("</font> N/A")).size(), 4);
}

TEST(StatPanel, DisplayModeChoicesFollowTheProduct)
{
    const struct
    {
        int product;
        QStringList choices;
    } cases[] = {{1, {"BPM", "MS", "NAME"}}, {2, {"BPM", "Hz", "NAME"}}, {3, {"TIME", "NAME"}}};
    for (const auto& c : cases) {
        Panel p(pedal(c.product, 0, "0184"));
        EXPECT_EQ(p.choices(), c.choices) << c.product;
        // A new panel starts in name mode, whichever product it is built for.
        EXPECT_TRUE(p.choice(QStringLiteral("NAME"))->isChecked());
    }
}

TEST(StatPanel, OnlyTheUsersChoiceIsReported)
{
    Panel p(pedal(1, 0, "0184"));
    QList<int> reported;
    QObject::connect(&p.panel, &HxStatPanel::goToBPMMode, [&](int mode) { reported << mode; });
    // Setting the mode from code must not emit the signal, or a caller that reacts to it by
    // setting the mode would be called back.
    p.panel.setTimeBPMMode();
    p.panel.setTimeSecMode();
    p.panel.setNameMode(true, false);
    EXPECT_TRUE(reported.isEmpty());

    // trigger() acts like a click on the tool bar. BPM, MS and NAME report 1, 2 and 3 in that
    // order.
    p.choice(QStringLiteral("BPM"))->trigger();
    EXPECT_TRUE(p.panel.bpmMode());
    p.choice(QStringLiteral("MS"))->trigger();
    EXPECT_FALSE(p.panel.bpmMode());
    p.choice(QStringLiteral("NAME"))->trigger();
    EXPECT_EQ(reported, QList<int>({1, 2, 3}));
}

TEST(StatPanel, LeavingNameModeGoesBackToTheTimeChoice)
{
    Panel p(pedal(1, 0, "0184"));
    // Both calls that leave name mode pass a second argument that disagrees with the panel. Here
    // it is true, yet a panel not yet set to BPM goes to MS; further down it is false, yet BPM
    // comes back because setTimeBPMMode came before.
    p.panel.setNameMode(false, true);
    EXPECT_TRUE(p.choice(QStringLiteral("MS"))->isChecked()) << "the panel's own flag decides";
    p.panel.setTimeBPMMode();
    p.panel.setNameMode(true, false);
    p.panel.setNameMode(false, false);
    EXPECT_TRUE(p.choice(QStringLiteral("BPM"))->isChecked());

    // The Ostrel has no BPM choice: asking for it changes nothing.
    Panel ostrel(pedal(3, 0, "0144"));
    ostrel.panel.setTimeBPMMode();
    EXPECT_FALSE(ostrel.panel.bpmMode());
    ostrel.panel.setNameMode(false, true);
    EXPECT_TRUE(ostrel.choice(QStringLiteral("TIME"))->isChecked());
}

TEST(StatPanel, LampsGoDarkNinetyMillisecondsAfterTheLastFlash)
{
    Panel p(pedal(2, 0, "0134"));
    HxLed* in = p.panel.midiInLamp();
    EXPECT_FALSE(in->isLit());
    QElapsedTimer clock;
    clock.start();
    p.panel.flashMidiIn();
    processEventsUntil([&] { return clock.elapsed() >= 50; });
    ASSERT_TRUE(in->isLit());
    p.panel.flashMidiIn();
    // The first flash's timer would fire 90 ms after it, about 40 ms after this one, while a
    // restarted timer fires after 90. The bound of 70 lies between them and leaves room for timer
    // inaccuracy.
    const qint64 secondFlash = clock.elapsed();
    ASSERT_TRUE(processEventsUntil([&] { return !in->isLit(); }));
    // Not darkened by the first flash's timer, 40 ms after the second.
    EXPECT_GE(clock.elapsed() - secondFlash, 70);
    EXPECT_FALSE(p.panel.midiOutLamp()->isLit());
}

TEST(StatPanel, AStatusMessageHoldsItsTimeAndALaterOneRestartsIt)
{
    Panel p(pedal(2, 0, "0134"));
    QLabel* status = p.panel.statusLabel();
    EXPECT_EQ(status->text(),
              QStringLiteral("Kavri, v%1").arg(QCoreApplication::applicationVersion()));
    QElapsedTimer clock;
    clock.start();
    p.panel.showStatus(QStringLiteral("FETCH DONE"), 200);
    processEventsUntil([&] { return clock.elapsed() >= 100; });
    p.panel.showStatus(QStringLiteral("Preset write complete"), 200);
    // The first message would end about 100 ms from here, the restarted time after 200, so the
    // bound of 150 tells them apart.
    const qint64 second = clock.elapsed();
    // Neither message contains STATUS in capitals, so finding it means that the label has left the
    // message.
    ASSERT_TRUE(
        processEventsUntil([&] { return status->text().contains(QLatin1String("STATUS")); }));
    // Not ended by the first message's time, 100 ms after the second.
    EXPECT_GE(clock.elapsed() - second, 150);
}

TEST(StatPanel, ShowsThePedalsPictureAndPassesItsClickOn)
{
    Panel p(pedal(1, 0, "0184"));
    EXPECT_EQ(p.panel.deviceImage()->stateName(), QStringLiteral("normal"));
    const QPixmap picture = p.panel.deviceImage()->image(QStringLiteral("normal"));
    EXPECT_EQ(picture.width(), 140);
    EXPECT_EQ(p.panel.deviceImage()->image(QStringLiteral("offline")).width(), 140);
    EXPECT_TRUE(p.panel.deviceImage()->hasImage(QStringLiteral("offline")));
    // Starts at -1 so that the expected 0 can come from the signal alone.
    int clicked = -1;
    QObject::connect(&p.panel, &HxStatPanel::devImageClicked, [&](int v) { clicked = v; });
    // The host is not shown, so no layout pass has sized the label. The click at (20, 20) has to
    // fall inside it.
    p.panel.deviceImage()->resize(140, 140);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(20, 20), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(20, 20), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(p.panel.deviceImage(), &press);
    QCoreApplication::sendEvent(p.panel.deviceImage(), &release);
    EXPECT_EQ(clicked, 0);
}
