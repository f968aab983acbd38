/*
 * Shows the end of a growing log file in a dialog and lets the user pause it, copy it, add notes
 * and switch log categories. File and folder changes start short timers; a timer that fires while
 * the window is visible reads the tail, picks out the lines not seen before and appends them to
 * the text view. m_lastTail marks how far reading has come, while m_paused and m_pendingRefreshes
 * decide whether new lines are displayed. The widgets must be built and named before their slots
 * are connected, and the log is watched after that.
 */
#include "diagnostics/HxLogDialog.h"

#include "midilib/HxLog.h"
#include "midilib/HxLogCategories.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QSlider>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTimerEvent>
#include <QVBoxLayout>

namespace {

// Shared by readSettings and saveSettings; changing it abandons the values users have already
// stored.
const char* const settingsGroup = "logdialog";

} // namespace

HxLogDialog::HxLogDialog(QWidget* parent, HxLog* log) : QDialog(parent), m_logger(log)
{
    // Must come first, since the later steps use the widgets it creates.
    buildForm();
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // The Auto box got its state before its slot was connected, so on_checkBox_toggled has not run
    // and the button has to be matched by hand.
    m_refreshButton->setEnabled(!m_autoBox->isChecked());
    if (m_logger) {
        watchLog();
        connect(&m_watcher, &QFileSystemWatcher::fileChanged, this,
                [this] { startRefreshTimer(1); });
        // The log file is created by its first line, and may not exist yet.
        connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] {
            watchLog();
            startRefreshTimer(1);
        });
        // The first read waits for the event loop, giving the caller time to show the dialog. If
        // it is still hidden when the timer fires, timerEvent drops the read.
        startRefreshTimer(100);
    }
    m_controlFrame->hide();
    if (m_logger) {
        setFilterRulesCheckboxFromFilterRulesState();
    }
    readSettings();
}

HxLogDialog::~HxLogDialog()
{
    saveSettings();
}

// The object name is part of the wiring: "checkBox_2" is what ties the box to
// on_checkBox_2_clicked. The state is set before the slots are connected, so initial values
// trigger nothing. Callers wrap the text in QT_TR_NOOP so that translation tools find it, as tr()
// sees just a variable here.
QCheckBox* HxLogDialog::addCheckBox(QLayout* row, const char* name, const char* text, bool checked)
{
    auto* box = new QCheckBox(tr(text), this);
    box->setObjectName(QLatin1String(name));
    box->setChecked(checked);
    row->addWidget(box);
    return box;
}

void HxLogDialog::buildForm()
{
    setObjectName(QStringLiteral("HxLogDialog"));
    resize(801, 638);
    setWindowTitle(tr("Dialog"));
    auto* outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout_2"));

    m_controlFrame = new QFrame(this);
    m_controlFrame->setObjectName(QStringLiteral("controlFrame"));
    m_controlFrame->setFrameShape(QFrame::StyledPanel);
    m_controlFrame->setFrameShadow(QFrame::Raised);
    auto* frameLayout = new QVBoxLayout(m_controlFrame);
    auto* sliderRow = new QHBoxLayout;
    sliderRow->addWidget(new QLabel(tr("Log History Length:"), m_controlFrame));
    sliderRow->addStretch();
    sliderRow->addWidget(new QLabel(tr("Nothing"), m_controlFrame));
    m_slider = new QSlider(Qt::Horizontal, m_controlFrame);
    m_slider->setObjectName(QStringLiteral("horizontalSlider"));
    sliderRow->addWidget(m_slider);
    sliderRow->addWidget(new QLabel(tr("All"), m_controlFrame));
    sliderRow->addStretch();
    frameLayout->addLayout(sliderRow);
    // The constructor hides this frame; typing "show" in the note field brings it up.
    outer->addWidget(m_controlFrame);

    auto* buttonRow = new QHBoxLayout;
    auto* clearButton = new QPushButton(tr("Clear"), this);
    clearButton->setObjectName(QStringLiteral("clearButton"));
    buttonRow->addWidget(clearButton);
    buttonRow->addStretch();
    m_wrapBox = addCheckBox(buttonRow, "checkBox_2", QT_TR_NOOP("Line Wrap"), true);
    buttonRow->addStretch();
    m_stayOnTopBox = addCheckBox(buttonRow, "checkBox_3", QT_TR_NOOP("Stay on Top"), false);
    m_refreshButton = new QPushButton(tr("Refresh"), this);
    m_refreshButton->setObjectName(QStringLiteral("pushButton_3"));
    buttonRow->addWidget(m_refreshButton);
    m_autoBox = addCheckBox(buttonRow, "checkBox", QT_TR_NOOP("Auto"), true);
    outer->addLayout(buttonRow);

    auto* categoryRow = new QHBoxLayout;
    categoryRow->addWidget(new QLabel(tr("Logging Control:"), this));
    m_verboseBox = addCheckBox(categoryRow, "verbose_checkBox", QT_TR_NOOP("Verbose"), false);
    m_debugBox = addCheckBox(categoryRow, "debug_checkBox", QT_TR_NOOP("Debug"), true);
    m_checkpointsBox =
        addCheckBox(categoryRow, "checkpoints_checkBox", QT_TR_NOOP("Checkpoints"), false);
    m_errorsBox = addCheckBox(categoryRow, "errors_checkBox", QT_TR_NOOP("Errors"), true);
    m_ioBox = addCheckBox(categoryRow, "io_checkBox", QT_TR_NOOP("I/O"), false);
    categoryRow->addStretch();
    outer->addLayout(categoryRow);

    m_text = new QTextBrowser(this);
    m_text->setObjectName(QStringLiteral("textEdit"));
    m_text->setFont(QFont(QStringLiteral("Courier New")));
    // The stretch factor gives the text view the spare height when the dialog grows.
    outer->addWidget(m_text, 1);
    // Empties the view alone. m_keptLines is untouched, so Copy To Clipboard still delivers the
    // lines cleared here.
    connect(clearButton, &QPushButton::clicked, m_text, &QTextBrowser::clear);

    auto* noteRow = new QHBoxLayout;
    noteRow->addWidget(new QLabel(tr("Note:"), this));
    m_note = new QLineEdit(this);
    m_note->setObjectName(QStringLiteral("lineEdit"));
    noteRow->addWidget(m_note);
    auto* copyButton = new QPushButton(tr("Copy To Clipboard"), this);
    copyButton->setObjectName(QStringLiteral("pushButton"));
    noteRow->addWidget(copyButton);
    auto* dismissButton = new QPushButton(tr("Dismiss"), this);
    dismissButton->setObjectName(QStringLiteral("pushButton_2"));
    noteRow->addWidget(dismissButton);
    outer->addLayout(noteRow);

    // Connects slots called on_objectName_signal to child widgets with that object name. It must
    // stay last, because widgets added or named later would not be connected, and renaming a
    // widget silently disconnects its slot.
    QMetaObject::connectSlotsByName(this);
}

// Can be called repeatedly, as it adds just what is not yet watched. Qt stops watching a file that
// is removed or renamed, so the call on each folder change picks up a log file created anew under
// the same path. Needs a non-null m_logger.
void HxLogDialog::watchLog()
{
    const QString path = m_logger->logPath();
    const QString folder = QFileInfo(path).absolutePath();
    if (!m_watcher.directories().contains(folder)) {
        m_watcher.addPath(folder);
    }
    if (!m_watcher.files().contains(path) && QFileInfo::exists(path)) {
        m_watcher.addPath(path);
    }
}

void HxLogDialog::startRefreshTimer(int ms)
{
    // Several timers may be pending after a burst of changes. The extra ones cost little, since
    // refresh returns early when the tail has not changed.
    m_refreshTimers.insert(startTimer(ms));
}

void HxLogDialog::timerEvent(QTimerEvent* event)
{
    const int id = event->timerId();
    // Timers started elsewhere, for example by the base class, are passed on untouched.
    if (id != m_sliderTimerId && !m_refreshTimers.contains(id)) {
        QDialog::timerEvent(event);
        return;
    }
    // A hidden window does no file reading. The timer is still stopped and forgotten, or it would
    // keep firing.
    if (!isVisible()) {
        killTimer(id);
        m_refreshTimers.remove(id);
        if (id == m_sliderTimerId) {
            m_sliderTimerId = 0;
        }
        return;
    }
    if (id == m_sliderTimerId) {
        return;
    }
    // startTimer repeats until killed, so this is what makes each refresh timer fire once.
    killTimer(id);
    m_refreshTimers.remove(id);
    if (m_logger) {
        refresh();
    }
}

void HxLogDialog::showEvent(QShowEvent* event)
{
    // With no remembered tail, the next refresh takes the whole tail as new, including what was
    // logged while the window was hidden, as far as tailBytes reaches back.
    m_lastTail.clear();
    QDialog::showEvent(event);
}

void HxLogDialog::refresh()
{
    const QString tail = readLogTail(true, tailBytes);
    // An unchanged tail ends here, before the countdown, so it does not use up a refresh the user
    // asked for.
    if (tail == m_lastTail) {
        return;
    }
    const QString text = newText(tail);
    if (text.isEmpty()) {
        return;
    }
    showLines(text);
    // While paused, the lines have been kept for the clipboard, but the view must not scroll, the
    // focus must not move and the countdown must not advance.
    if (m_paused) {
        return;
    }
    m_text->moveCursor(QTextCursor::End);
    m_note->setFocus();
    setWindowTitle(environmentValue(QStringLiteral("USERNAME")) + QLatin1Char('_') +
                   environmentValue(QStringLiteral("COMPUTERNAME")));
    countDownRefreshes();
}

// The part of \a tail after the last line seen before. Lines equal to that
// line are dropped whole; other lines that merely contain it stay intact.
QString HxLogDialog::newText(const QString& tail)
{
    // The first read after opening or showing the window has nothing to compare with, so the whole
    // tail is new.
    if (m_lastTail.isEmpty()) {
        m_lastTail = tail;
        return tail;
    }
    const QStringList seen = m_lastTail.trimmed().split(QLatin1Char('\n'));
    QString last;
    // Searches backwards for the last line with content, which serves as the marker for where the
    // new text starts.
    for (auto it = seen.crbegin(); it != seen.crend(); ++it) {
        if (!it->isEmpty()) {
            last = *it;
            break;
        }
    }
    if (last.isEmpty()) {
        return QString();
    }
    m_lastTail = tail;
    // With "a\nb" seen before and "a\nb\nc" read now, the marker is "b", found at 2; the rest is
    // "b\nc", and removing the marker leaves "c". If the marker is gone, the log has moved on by
    // more than a tail and all of it counts as new.
    const int at = tail.indexOf(last);
    QStringList lines = (at >= 0 ? tail.mid(at) : tail).split(QLatin1Char('\n'));
    lines.removeAll(last);
    return lines.join(QLatin1Char('\n')).trimmed();
}

void HxLogDialog::showLines(const QString& text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    // The last line end of a whole tail ends a line; it starts none.
    if (lines.size() > 1 && lines.last().isEmpty()) {
        lines.removeLast();
    }
    for (const QString& line : qAsConst(lines)) {
        const bool isError = line.contains(QLatin1String("ERROR"));
        // Kept even when paused, so the clipboard also covers lines the view never showed.
        m_keptLines.append(isError ? QStringLiteral("<br><b>%1</b>").arg(line) : line);
        if (!m_paused) {
            showLine(line, isError);
        }
        // One line is added per round, so removing one is enough to hold the limit; the oldest
        // goes first.
        if (m_keptLines.size() > keptLineLimit) {
            m_keptLines.removeFirst();
        }
    }
}

void HxLogDialog::showLine(const QString& line, bool isError)
{
    // Inserted as text, never as markup: a line shows its own characters,
    // "<", ">", "&" and runs of blanks included.
    QTextCursor cursor(m_text->document());
    cursor.movePosition(QTextCursor::End);
    QTextCharFormat format;
    // An empty document already has one block, which the first line uses. Adding a block there
    // would leave a blank line at the top.
    if (!m_text->document()->isEmpty()) {
        cursor.insertBlock(QTextBlockFormat(), format);
    }
    if (isError) {
        // The separator sets an error apart with an empty line inside the same block. It is
        // inserted before the weight changes, so just the text is bold.
        cursor.insertText(QString(QChar::LineSeparator), format);
        format.setFontWeight(QFont::Bold);
    }
    cursor.insertText(line, format);
}

// Counts the refreshes still allowed by the Refresh button; -1 means none was requested. With Auto
// off, one press sets 1, the next displayed refresh makes it 0, and the one after that makes it -1
// and pauses again. One press therefore lets two refreshes through.
void HxLogDialog::countDownRefreshes()
{
    if (m_pendingRefreshes > 0) {
        --m_pendingRefreshes;
        updateRefreshButton();
    } else if (m_pendingRefreshes == 0) {
        m_pendingRefreshes = -1;
        m_paused = !m_autoBox->isChecked();
        updateRefreshButton();
    }
}

// Returns the last n bytes, or the whole file if it is shorter. A file that cannot be opened gives
// an empty result, the same as an empty file. Text mode turns CR LF into LF, so the result can be
// shorter than the bytes read.
QByteArray HxLogDialog::readFileTail(const QString& path, int n) const
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return QByteArray();
    }
    if (file.size() >= n) {
        // The offset is counted in bytes, so the text may begin in the middle of a line.
        file.seek(file.size() - n);
        return file.read(n);
    }
    return file.readAll();
}

QString HxLogDialog::readLogTail(bool topUp, int n) const
{
    QByteArray tail = readFileTail(m_logger->logPath(), n);
    // Fills up from the numbered log file when the current one is short, so the view is not nearly
    // empty after a new log starts. For n = 1000 and 300 bytes in the current file, up to 700 come
    // from the end of the other one and go in front.
    if (tail.size() < n && topUp) {
        const QString previous = HxLog::numberedFileName(m_logger->logPath(), 0);
        tail.prepend(readFileTail(previous, n - tail.size()));
    }
    return QString::fromUtf8(tail.right(n));
}

QString HxLogDialog::environmentValue(const QString& name)
{
    // Entries have the form NAME=value, and the pattern accepts any entry that starts with the
    // name. The first match decides.
    const QRegularExpression re(QRegularExpression::anchoredPattern(name + QStringLiteral(".*")));
    for (const QString& entry : QProcessEnvironment::systemEnvironment().toStringList()) {
        if (re.match(entry).hasMatch()) {
            const QStringList parts = entry.split(QLatin1Char('='));
            // A value that itself contains "=" splits into more than two parts and gets the
            // fallback below, as does a variable that is not set: USERNAME then becomes
            // "USERNAMEuk".
            if (parts.size() == 2) {
                return parts.at(1);
            }
            break;
        }
    }
    return QStringLiteral("%1uk").arg(name);
}

void HxLogDialog::on_pushButton_2_clicked()
{
    close();
}

void HxLogDialog::on_pushButton_clicked()
{
    // Takes the kept lines, not the view, so lines that were cleared or arrived during a pause are
    // included, up to keptLineLimit.
    QGuiApplication::clipboard()->setText(m_keptLines.join(QLatin1Char('\n')));
}

void HxLogDialog::on_pushButton_3_clicked()
{
    // The first press starts at 1, because -1 means idle; further presses add one each. Clearing
    // m_paused lets the next refresh display its lines.
    m_pendingRefreshes = m_pendingRefreshes == -1 ? 1 : m_pendingRefreshes + 1;
    m_paused = false;
    updateRefreshButton();
}

void HxLogDialog::updateRefreshButton()
{
    // Shows the refreshes still to come, which is one more than the counter because 0 still allows
    // one: 1 gives "Refresh (2)", 0 gives "Refresh (1)" and -1 gives "Refresh (0)".
    const int k = m_pendingRefreshes < 0 ? 0 : m_pendingRefreshes + 1;
    m_refreshButton->setText(tr("Refresh (") + QString::number(k) + QLatin1Char(')'));
}

// Runs on any change of the box, including setChecked from toggelScreenUpdates. Turning Auto off
// also drops refreshes still owed, so the view stops at once. The Refresh button is usable just
// while Auto is off.
void HxLogDialog::on_checkBox_toggled(bool checked)
{
    if (checked) {
        m_paused = false;
    } else {
        m_paused = true;
        m_pendingRefreshes = -1;
        updateRefreshButton();
    }
    m_refreshButton->setEnabled(!checked);
}

void HxLogDialog::on_horizontalSlider_sliderMoved(int)
{
    m_refreshButton->setText(tr("Refresh"));
    if (m_sliderTimerId != 0) {
        killTimer(m_sliderTimerId);
        m_sliderTimerId = 0;
    }
}

void HxLogDialog::on_horizontalSlider_sliderReleased()
{
    m_sliderTimerId = startTimer(400);
}

// The note field doubles as a command line. "show" must match exactly, while the other words are
// found anywhere in the text, so a note that contains "cls" clears the view and is not logged.
// Text that matches no command goes to the log as a mark.
void HxLogDialog::on_lineEdit_returnPressed()
{
    const QString text = m_note->text();
    if (text == QLatin1String("show")) {
        m_controlFrame->show();
    } else if (text.contains(QLatin1String("opacity"))) {
        const QStringList parts = text.split(QLatin1Char(' '));
        // Returns without clearing the field, so the user can complete the command. "opacity 0.5"
        // sets 0.5; a value that is not a number reads as 0 and is raised to minOpacity.
        if (parts.size() < 2) {
            return;
        }
        // Never so faint that the window is lost from view.
        setWindowOpacity(qMax(minOpacity, parts.at(1).toDouble()));
    } else if (text.contains(QLatin1String("cls"))) {
        m_text->clear();
    } else if (text.contains(QLatin1String("updates"))) {
        toggelScreenUpdates();
    } else if (text.contains(QLatin1String("setv"))) {
        if (text.split(QLatin1Char(' ')).size() < 2) {
            return;
        }
    } else {
        writeUserMark(text.trimmed());
    }
    m_note->clear();
}

// The mark names neither the user nor the computer: logs are sent to others.
void HxLogDialog::writeUserMark(const QString& note)
{
    // The mark goes through the hxlib_dbg category, so it is dropped while that category is
    // switched off.
    qCDebug(hxlib_dbg)
        << "-----------------------USER LOG MARK ----------------------------------------";
    qCDebug(hxlib_dbg) << QStringLiteral("NOTE: ") + note;
    qCDebug(hxlib_dbg)
        << "-----------------------------------------------------------------------------";
}

// Like the four slots below, this reacts to clicked, which setChecked does not emit. Loading the
// boxes from the logger therefore does not write the rules back.
void HxLogDialog::on_verbose_checkBox_clicked()
{
    setFilterRulesFromCheckbox();
}

void HxLogDialog::on_debug_checkBox_clicked()
{
    setFilterRulesFromCheckbox();
}

void HxLogDialog::on_io_checkBox_clicked()
{
    setFilterRulesFromCheckbox();
}

void HxLogDialog::on_checkpoints_checkBox_clicked()
{
    setFilterRulesFromCheckbox();
}

void HxLogDialog::on_errors_checkBox_clicked()
{
    setFilterRulesFromCheckbox();
}

// The one place that pairs categories with boxes. Both the saving and the loading of rules walk
// this list, so a category added here works in both directions.
QVector<QPair<QString, QCheckBox*>> HxLogDialog::categoryBoxes() const
{
    return {{QStringLiteral("hxlib_dbg"), m_debugBox},
            {QStringLiteral("hxlib_chkpt"), m_checkpointsBox},
            {QStringLiteral("hxlib_errors"), m_errorsBox},
            {QStringLiteral("hxlib_verbose"), m_verboseBox},
            {QStringLiteral("hxlib_io"), m_ioBox}};
}

void HxLogDialog::setFilterRulesFromCheckbox()
{
    if (!m_logger) {
        return;
    }
    QStringList rules;
    // Each click writes the full set, with lines such as "hxlib_dbg=true" and "hxlib_io=false",
    // not just the box that changed.
    for (const auto& c : categoryBoxes()) {
        rules.append(c.first +
                     (c.second->isChecked() ? QStringLiteral("=true") : QStringLiteral("=false")));
    }
    m_logger->saveFilterRules(rules);
}

void HxLogDialog::setFilterRulesCheckboxFromFilterRulesState()
{
    if (!m_logger) {
        return;
    }
    for (const auto& c : categoryBoxes()) {
        c.second->setChecked(m_logger->isCategoryEnabled(c.first));
    }
}

void HxLogDialog::toggelScreenUpdates()
{
    // Set directly because the box may already have the wanted state and then emits nothing. That
    // happens after Refresh is pressed with Auto off: updates run although the box is unchecked.
    m_paused = !m_paused;
    m_autoBox->setChecked(!m_paused);
}

void HxLogDialog::applyWrap()
{
    m_text->setLineWrapMode(m_wrapBox->isChecked() ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
}

void HxLogDialog::on_checkBox_2_clicked()
{
    applyWrap();
}

void HxLogDialog::on_checkBox_3_clicked()
{
    // Changing a window flag needs the window to be hidden and shown again to take effect. The
    // events are processed in between so that the hide is carried out first.
    hide();
    QCoreApplication::processEvents();
    setStayOnTop(m_stayOnTopBox->isChecked());
    show();
    raise();
}

void HxLogDialog::setStayOnTop(bool stayOnTop)
{
    setWindowFlag(Qt::WindowStaysOnTopHint, stayOnTop);
}

void HxLogDialog::readSettings()
{
    QSettings settings;
    settings.beginGroup(QLatin1String(settingsGroup));
    m_wrapBox->setChecked(settings.value(QStringLiteral("wrapCheckBox"), true).toBool());
    m_stayOnTopBox->setChecked(settings.value(QStringLiteral("stayOnTop"), false).toBool());
    // setChecked does not emit clicked, so the restored stay-on-top and wrap states have to be
    // applied by hand here.
    setStayOnTop(m_stayOnTopBox->isChecked());
    applyWrap();
}

void HxLogDialog::saveSettings()
{
    QSettings settings;
    settings.beginGroup(QLatin1String(settingsGroup));
    settings.setValue(QStringLiteral("geometry"), saveGeometry());
    settings.setValue(QStringLiteral("wrapCheckBox"), m_wrapBox->isChecked());
    settings.setValue(QStringLiteral("stayOnTop"), m_stayOnTopBox->isChecked());
}

void HxLogDialog::done(int r)
{
    // Accepting, rejecting and closing a visible dialog come through done, so the settings are
    // stored even if the object lives on. Later saves simply overwrite the same keys.
    saveSettings();
    QDialog::done(r);
}

int HxLogDialog::exec()
{
    placeOnScreen();
    const int r = QDialog::exec();
    saveSettings();
    // Reduces the dialog code to 0 or 1, so callers cannot tell different non-zero results apart.
    return r != 0 ? 1 : 0;
}

// Shows the dialog without putting it on the screen, so that layout and window frame get their
// real sizes before the position is judged. The rounds of event processing give the window system
// time to deliver them.
void HxLogDialog::placeOnScreen()
{
    setAttribute(Qt::WA_DontShowOnScreen, true);
    show();
    for (int round = 0; round < 10; ++round) {
        QCoreApplication::processEvents();
    }
    hide();
    setAttribute(Qt::WA_DontShowOnScreen, false);
    const QRect available = screen()->availableGeometry();
    // Looks at the top left corner alone; a dialog whose corner is inside the available area stays
    // where it is.
    if (!available.contains(pos())) {
        const QSize frame = frameGeometry().size();
        const auto place = [](int start, int low, int high, int extent) {
            // Starts at 99, moves back if the far edge would pass high, but never goes below low.
            // For a width of 801 in 0 to 1919, 99 + 801 = 900 fits and 99 stays. In 0 to 799 it
            // does not fit, 799 - 801 = -2, and the result is 0.
            return qMax(low, start + extent > high ? high - extent : start);
        };
        move(place(99, available.left(), available.right(), frame.width()),
             place(99, available.top(), available.bottom(), frame.height()));
    }
    show();
}
