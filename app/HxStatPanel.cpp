/*
 * Builds an editor's status widgets from one connection, then changes them on calls from outside.
 * build() reads the connection's identity, port names and pictures and fills the pointers that the
 * flash, status and mode calls use, so it must come first. The two lamps and the status line each
 * have a timer that takes them back to rest. The display modes are actions of an exclusive group,
 * and m_bpmMode remembers the last time mode while the name is shown. User choices leave as
 * goToBPMMode(), clicks on the picture as devImageClicked().
 */
#include "app/HxStatPanel.h"

#include "app/HxImgLabel.h"
#include "app/HxLed.h"
#include "devices/HxDeviceConnection.h"
#include "devices/HxPedalRecord.h"
#include "midilib/HxLogCategories.h"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadialGradient>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

constexpr int lampMs = 90;

// Beyond the radius the outer colour simply continues. At 4 units from the centre a radius of 4
// already shows the full outer colour, while a radius of 12 is a third of the way there.
QBrush lampBrush(qreal radius, const char* inner, const char* outer)
{
    QRadialGradient gradient(QPointF(4, 4), radius);
    gradient.setColorAt(0, QColor(QLatin1String(inner)));
    gradient.setColorAt(1, QColor(QLatin1String(outer)));
    return QBrush(gradient);
}

} // namespace

HxStatPanel::HxStatPanel(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

// Takes the first three digits as text: 999 gives "v9.99", the form build() looks for to recognise
// an offline pedal. A change of this format has to be made there too.
QString HxStatPanel::firmwareText(int firmwareNumber)
{
    const QString digits = QString::number(firmwareNumber);
    if (digits.size() < 3) {
        return QStringLiteral("????");
    }
    return QStringLiteral("v%1.%2%3").arg(digits[0]).arg(digits[1]).arg(digits[2]);
}

QVBoxLayout* HxStatPanel::build(const HxDeviceConnection& connection)
{
    // The order matters: the lamps, the font and the labels must exist before the frames below are
    // made, as makeStatusFrame() lays out the lamps and the status label, and
    // makeDisplayModeFrame() uses the font.
    makeLamps();
    m_font = QFont(QStringLiteral("Monospace"), 10, QFont::Normal, false);

    QString firmware = firmwareText(connection.midiIdentity().versionNumber());
    QString esn = connection.esnString();
    QString midiIn = connection.inPortName();
    QString midiOut = connection.outPortName();
    // The identity counts channels from 0, the panel from 1: 0 is shown as 1 and 15 as 16.
    QString midiCh = QString::number(connection.midiIdentity().channel() + 1);
    // An offline pedal carries firmware 999.
    if (firmware.contains(QLatin1String("9.99"))) {
        firmware = tr("OFFLINE");
        esn = midiIn = midiOut = midiCh = tr("N/A");
    }
    m_fwLabel = makeValueLabel(tr("<font color=\"#f0f0f0\"><b>FW</b></font> %1"), firmware);
    m_esnLabel = makeValueLabel(tr("<font color=\"#f0f0f0\"><b>ESN</b></font> %1"), esn);
    m_midiInLabel = makeValueLabel(tr("<font color=\"#f0f0f0\"><b>MIDI IN</b></font> %1"), midiIn);
    m_midiOutLabel =
        makeValueLabel(tr("<font color=\"#f0f0f0\"><b>MIDI OUT</b></font> %1"), midiOut);
    m_midiChLabel = makeValueLabel(tr("<font color=\"#f0f0f0\"><b>MIDI CH</b></font> %1"), midiCh);
    m_midiChLabel->setToolTip(tr("MIDI Channel, from 1 to 16"));
    m_statusLabel = makeValueLabel(tr("Kavri, v%1"), QCoreApplication::applicationVersion());

    QWidget* displayModeFrame = makeDisplayModeFrame(connection.midiIdentity().memberId());
    makeDeviceImage(connection);

    auto* pictureColumn = new QVBoxLayout;
    pictureColumn->setContentsMargins(5, 5, 5, 5);
    pictureColumn->setSpacing(2);
    pictureColumn->addWidget(m_deviceImage, 1);
    auto* dataColumn = new QVBoxLayout;
    // Equal stretches above and below keep the labels vertically centred beside the picture.
    dataColumn->addStretch(1);
    for (QLabel* label : {m_fwLabel, m_esnLabel, m_midiChLabel, m_midiInLabel, m_midiOutLabel}) {
        dataColumn->addWidget(label);
    }
    dataColumn->addStretch(1);
    auto* row = new QHBoxLayout;
    row->addLayout(pictureColumn);
    row->addLayout(dataColumn);
    row->addStretch(1);

    auto* layout = new QVBoxLayout;
    layout->addLayout(row);
    layout->addWidget(displayModeFrame);
    layout->addWidget(makeStatusFrame());

    m_midiOutTimer.setInterval(lampMs);
    connect(&m_midiOutTimer, &QTimer::timeout, this, [this] { m_midiOutLamp->setLit(false); });
    m_midiInTimer.setInterval(lampMs);
    connect(&m_midiInTimer, &QTimer::timeout, this, [this] { m_midiInLamp->setLit(false); });
    // This timer is first started by showStatus(), so the program's version stays on the line
    // until the first message has run out. The interval set here is replaced by each message's
    // own.
    m_statusTimer.setInterval(1000);
    connect(&m_statusTimer, &QTimer::timeout, this, [this] {
        m_statusLabel->setText(tr("<font color=\"#30f0f0f0\"><b>STATUS MESSAGES</b></font>"));
    });
    return layout;
}

// Made without a parent; the layout in makeStatusFrame() takes them in.
void HxStatPanel::makeLamps()
{
    m_midiInLamp = new HxLed(8, lampBrush(4, "#A029FF40", "#A0048C13"));
    m_midiOutLamp = new HxLed(8, lampBrush(12, "#A0FF1961", "#A0700023"));
}

// The format carries the markup and its %1 the value. Rich text is set outright, because the
// default would guess from the content, and the status line holds plain text at one time and
// markup at another.
QLabel* HxStatPanel::makeValueLabel(const QString& format, const QString& value)
{
    auto* label = new QLabel(format.arg(value));
    label->setTextFormat(Qt::RichText);
    label->setFont(m_font);
    return label;
}

QWidget* HxStatPanel::makeDisplayModeFrame(int productCode)
{
    auto* frame = new QFrame;
    frame->setFrameShadow(QFrame::Sunken);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setContentsMargins(2, 1, 1, 1);
    auto* layout = new QHBoxLayout(frame);
    layout->setContentsMargins(4, 0, 0, 0);
    auto* title = new QLabel(tr("<font color = \"#f0f0f0\"><b>DISPLAY MODE</b></font>"));
    title->setFont(m_font);
    layout->addWidget(title);

    m_displayModeBar = new QToolBar(tr("DISPLAY MODE:"));
    m_displayModeBar->setContentsMargins(2, 1, 1, 1);
    auto* group = new QActionGroup(m_displayModeBar);
    // Checking one action unchecks the others, so the mode setters need to check just the one they
    // want.
    group->setExclusive(true);
    const auto addChoice = [this, group](const QString& text) {
        QAction* action = m_displayModeBar->addAction(text);
        action->setCheckable(true);
        group->addAction(action);
        return action;
    };
    // Null for an unknown product code. Such a product gets the BPM choice and a unit choice with
    // empty text.
    const HxPedalRecord* pedal = findPedalRecord(productCode);
    // A product Kavri does not know keeps the choice; its unit has no name.
    if (!pedal || pedal->model.hasTempoMode()) {
        m_bpmAction = addChoice(QStringLiteral("BPM"));
        // Connected to triggered, which a click emits but setChecked() does not. So the mode
        // setters can move the selection without sending goToBPMMode() back to their caller.
        connect(m_bpmAction, &QAction::triggered, this, [this] {
            qCDebug(hxlib_dbg) << "bpm";
            m_bpmMode = true;
            emit goToBPMMode(1);
        });
    }
    // Unlike m_bpmAction, which stays null on a pedal without a tempo mode, this action is made
    // for every product; setNameMode() falls back on it.
    m_unitAction = addChoice(pedal ? QString::fromLatin1(pedal->editor.timeUnitText) : QString());
    connect(m_unitAction, &QAction::triggered, this, [this] {
        m_bpmMode = false;
        emit goToBPMMode(2);
    });
    m_nameAction = addChoice(QStringLiteral("NAME"));
    // Leaves m_bpmMode alone, so that setNameMode(false, ...) can return to the time mode used
    // before.
    connect(m_nameAction, &QAction::triggered, this, [this] { emit goToBPMMode(3); });
    // The panel starts with the name selected and m_bpmMode false, so leaving the name for the
    // first time selects the time unit.
    m_nameAction->setChecked(true);
    layout->addWidget(m_displayModeBar, 1);
    return frame;
}

QWidget* HxStatPanel::makeStatusFrame()
{
    auto* frame = new QFrame;
    frame->setStyleSheet(
        QStringLiteral("background-color: rgba(20,20,20,230);border-radius: 3px;"));
    frame->setObjectName(QStringLiteral("hor_line"));
    frame->setFrameShape(QFrame::NoFrame);
    frame->setFrameShadow(QFrame::Sunken);
    auto* layout = new QHBoxLayout(frame);
    layout->setSpacing(2);
    layout->setContentsMargins(6, 2, 0, 5);
    auto* lamps = new QVBoxLayout;
    lamps->addStretch(1);
    lamps->addWidget(m_midiInLamp);
    lamps->addWidget(m_midiOutLamp);
    lamps->addStretch(1);
    layout->addLayout(lamps);
    layout->addWidget(m_statusLabel);
    layout->addStretch(1);
    return frame;
}

void HxStatPanel::makeDeviceImage(const HxDeviceConnection& connection)
{
    m_deviceImage = new HxImgLabel;
    m_deviceImage->setMinimumSize(140, 140);
    m_deviceImage->setMaximumWidth(140);
    const QPixmap normal = QPixmap(connection.presetDescription().largeImage)
                               .scaledToWidth(140, Qt::SmoothTransformation);
    m_deviceImage->addImage(QStringLiteral("normal"), normal);
    // Scaled to the width of the normal picture, so switching between the two does not change the
    // width of the image.
    m_deviceImage->addImage(QStringLiteral("offline"),
                            QPixmap(QStringLiteral(":/images/res/detect_device_100.png"))
                                .scaledToWidth(normal.width(), Qt::SmoothTransformation));
    m_deviceImage->selectImage(QStringLiteral("normal"));
    connect(m_deviceImage, &HxImgLabel::clicked, this, &HxStatPanel::imgClicked);
}

void HxStatPanel::flashMidiIn()
{
    m_midiInLamp->setLit(true);
    // Starting a running timer begins its interval again: flashes at 0 and 60 ms keep the lamp lit
    // until 150 ms.
    m_midiInTimer.start();
}

void HxStatPanel::flashMidiOut()
{
    m_midiOutLamp->setLit(true);
    m_midiOutTimer.start();
}

// A new message replaces the old one together with its time: 3000 ms asked for 1500 ms into an
// earlier message brings the placeholder 4500 ms after that first one. The label is rich text, so
// markup in the text takes effect.
void HxStatPanel::showStatus(const QString& text, int ms)
{
    m_statusTimer.stop();
    m_statusTimer.setInterval(ms);
    m_statusTimer.start();
    m_statusLabel->setAlignment(Qt::AlignVCenter);
    m_statusLabel->setText(text);
}

// Moves the selection and the remembered time mode together; with m_bpmMode left true, the next
// way out of name mode would select BPM.
void HxStatPanel::setTimeSecMode()
{
    m_unitAction->setChecked(true);
    m_bpmMode = false;
}

void HxStatPanel::setTimeBPMMode()
{
    if (!m_bpmAction) {
        return;
    }
    m_bpmAction->setChecked(true);
    m_bpmMode = true;
}

void HxStatPanel::setNameMode(bool nm, bool)
{
    if (nm) {
        m_nameAction->setChecked(true);
        return;
    }
    m_nameAction->setChecked(false);
    // Both are needed: the mode may be remembered as BPM only where that choice was made, and the
    // null test covers pedals without it.
    if (m_bpmMode && m_bpmAction) {
        m_bpmAction->setChecked(true);
    } else {
        m_unitAction->setChecked(true);
    }
}

// Passes the number from the image label on unchanged, so users of the panel need not know that
// label.
void HxStatPanel::imgClicked(int userInt)
{
    emit devImageClicked(userInt);
}
