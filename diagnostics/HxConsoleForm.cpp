/*
 * Builds the console window, fills its command table and moves text between the input line, the
 * commands and the view. Entered lines are split into statements for execute(). Printed text
 * gathers in m_buffer until it holds a newline; flushOutput() then makes it an entry of
 * m_outputLines, drops the oldest entries above outputLimit() and starts a timer, after which
 * refreshTextOutput() redraws the whole view from that list. Clearing sets m_prefillPending, which
 * makes the next refresh replace buffer and entries with blank lines.
 */
#include "diagnostics/HxConsoleForm.h"

#include <QApplication>
#include <QCompleter>
#include <QDir>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

const char* const inColour = "#9506E4";
const char* const outColour = "#FFB100";

void colourLines(QString& buffer, const QString& prefix, const char* colour)
{
    // The prefix itself gives way to the opening tag, so "IN: 90 3C" is shown as a coloured "90
    // 3C".
    if (buffer.contains(prefix.trimmed())) {
        buffer.replace(prefix, QStringLiteral("<font color = \"%1\">").arg(QLatin1String(colour)));
        buffer += QLatin1String("</font>");
    }
}

} // namespace

HxConsoleForm::HxConsoleForm(QWidget* parent) : QWidget(parent)
{
    HxConArgs::registerMetaType();
    buildForm();
    m_definitionsFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                          QStringLiteral("/console");
    m_readOnlySymbols.insert(QStringLiteral("app.name"), QCoreApplication::applicationName());
    m_readOnlySymbols.insert(QStringLiteral("app.version"), QCoreApplication::applicationVersion());
    m_refreshTimer.setSingleShot(true);
    m_refreshTimer.setInterval(30);
    connect(&m_refreshTimer, &QTimer::timeout, this, &HxConsoleForm::refreshTextOutput);
    addBuiltInCommands();
    // Connects on_lineEdit_returnPressed() through the object name "lineEdit", so buildForm() has
    // to run before this and the name must stay as it is.
    QMetaObject::connectSlotsByName(this);
}

HxConsoleForm::~HxConsoleForm() = default;

void HxConsoleForm::buildForm()
{
    setObjectName(QStringLiteral("HxConsoleForm"));
    setWindowTitle(tr("Console"));
    resize(720, 480);
    m_view = new QTextEdit(this);
    m_view->setObjectName(QStringLiteral("textEdit"));
    m_view->setReadOnly(true);
    m_view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_input = new QLineEdit(this);
    m_input->setObjectName(QStringLiteral("lineEdit"));
    m_input->installEventFilter(this);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("statusLabel"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_input);
    layout->addWidget(m_status);
}

void HxConsoleForm::addBuiltInCommands()
{
    // Slots are given as text, which the compiler does not check: a renamed cmd_ slot needs its
    // entry here changed too.
    const struct
    {
        const char* word;
        const char* slot;
        const char* help;
    } builtIns[] = {
        {"echo", "cmd_echo", "print the arguments"},
        {"depth", "cmd_depth", "depth [lines]: show or set the least number of output lines kept"},
        {"con.html", "cmd_conHtml", "con.html [on|off]: show output as HTML or plain text"},
        {"history", "cmd_history", "list the lines entered"},
        {"append", "cmd_append", "append text: put the prefix and the text in the input line"},
        {"help", "cmd_help", "help [pattern]: list the commands"},
        {"def", "cmd_def", "def name [\"doc\"] [[ params ]] body: define a symbol"},
        {"defSave", "cmd_defSave", "defSave file: save the symbols to a definitions file"},
        {"lsDef", "cmd_lsDef", "list the symbols"},
        {"undef", "cmd_undef", "undef name: remove a symbol"},
        {"defLoad", "cmd_defLoad", "defLoad file: load the symbols of a definitions file"},
        {"clear", "cmd_clear", "clear the output"},
        {"ver", "cmd_ver", "show the program version"},
        {"doc", "cmd_doc", "doc name: show the help of a symbol or command"},
        {"ts", "cmd_ts", "ts (expr): evaluate a prefix expression, e.g. ts (+ 1 (* 2 3))"},
        {"aboutQt", "cmd_aboutQt", "show the Qt version"},
        {"exit", "cmd_exit", "close all windows"},
    };
    for (const auto& b : builtIns) {
        addCommand(QLatin1String(b.word), this, b.slot, QLatin1String(b.help));
    }
}

void HxConsoleForm::addCommand(const QString& word, QObject* target, const char* slot,
                               const QString& help, int argCount)
{
    // A QMultiMap insert keeps earlier entries of the same word and places the new one before
    // them.
    m_commandTable.insert(word, HxConCommand{target, QByteArray(slot), help, argCount});
}

void HxConsoleForm::setAppend(bool enabled, const QString& prefix)
{
    m_appendEnabled = enabled;
    m_appendPrefix = prefix;
}

void HxConsoleForm::print(const QString& text)
{
    m_buffer += text;
    flushOutput();
    // After a completed line this blank becomes the start of the next entry.
    if (m_autoSpace) {
        m_buffer += QLatin1Char(' ');
        flushOutput();
    }
}

void HxConsoleForm::print(const char* text)
{
    print(QString::fromUtf8(text));
}

void HxConsoleForm::print(qint64 number)
{
    print(QString::number(number));
}

void HxConsoleForm::flushOutput()
{
    if (!m_buffer.contains(QLatin1Char('\n'))) {
        return;
    }
    // Timing clock and active sensing would flood the view.
    if (m_buffer.contains(QLatin1String("F8\n")) || m_buffer.contains(QLatin1String("FE\n"))) {
        // The whole buffer goes, without an entry, a signal or a refresh.
        m_buffer.clear();
        return;
    }
    if (m_htmlMode) {
        // Text that already has markup is taken to bring its own breaks; its newlines are only
        // removed.
        static const QRegularExpression markup(QStringLiteral("(<.+|/>)"));
        if (!markup.match(m_buffer).hasMatch()) {
            m_buffer.replace(QLatin1Char('\n'), QLatin1String("<br>"));
        }
        m_buffer.remove(QLatin1Char('\n'));
        colourLines(m_buffer, QStringLiteral("IN: "), inColour);
        colourLines(m_buffer, QStringLiteral("OUT: "), outColour);
    }
    m_outputLines.append(m_buffer);
    // The buffer is emptied before the signal, so a receiver that prints starts with a fresh one
    // instead of adding to this entry.
    const QString entry = m_buffer;
    m_buffer.clear();
    emit entryAdded(entry);
    const int limit = outputLimit();
    while (m_outputLines.size() > limit) {
        m_outputLines.removeFirst();
    }
    // Each entry restarts the 30 ms, so a burst of output is drawn once, after it pauses.
    m_refreshTimer.start();
}

int HxConsoleForm::outputLimit() const
{
    // The lower bound of 1 avoids a division by zero. With a depth of 10 and a view 400 pixels
    // high at 16 per line, 25 entries are kept; with a depth of 500, 500.
    const int lineHeight = qMax(1, m_view->fontMetrics().lineSpacing());
    return qMax(m_depth, m_view->maximumViewportSize().height() / lineHeight);
}

void HxConsoleForm::refreshTextOutput()
{
    m_refreshTimer.stop();
    // Runs even while the form is hidden. The blank entries push new output to the bottom of the
    // view, and flushOutput() drops them first as entries arrive.
    if (m_prefillPending) {
        m_buffer.clear();
        m_outputLines.clear();
        m_prefillPending = false;
        const QString blank = m_htmlMode ? QStringLiteral("<br>\n") : QStringLiteral("\n");
        for (int i = outputLimit(); i > 0; --i) {
            m_outputLines.append(blank);
        }
    }
    if (!isVisible()) {
        return;
    }
    m_view->clear();
    const QString all = m_outputLines.join(QString());
    if (m_htmlMode) {
        m_view->setHtml(all);
    } else {
        // Leaves off the last newline, which would show as an empty row at the end.
        m_view->setPlainText(all.left(all.size() - 1));
    }
    QScrollBar* bar = m_view->verticalScrollBar();
    bar->setValue(bar->maximum() - 1);
}

void HxConsoleForm::clearOutput()
{
    m_prefillPending = true;
    m_status->clear();
    refreshTextOutput();
}

void HxConsoleForm::clearView()
{
    m_status->clear();
}

void HxConsoleForm::echoFrom(const HxConArgs& args, int i)
{
    QString text;
    for (int k = i; k < args.size(); ++k) {
        text += args.arg(k) + QLatin1Char(' ');
    }
    print(text.trimmed());
    print("\n");
}

void HxConsoleForm::setVisible(bool visible)
{
    // The base class goes first because refreshTextOutput() draws nothing while isVisible() is
    // false; output gathered while hidden appears with the call below.
    QWidget::setVisible(visible);
    if (visible) {
        refreshTextOutput();
    }
}

void HxConsoleForm::on_lineEdit_returnPressed()
{
    const QString line = m_input->text();
    // Semicolons separate statements before any quotes are looked at: "echo a;ver" becomes "echo
    // a" and "ver".
    for (const QString& statement : line.split(QLatin1Char(';'))) {
        execute(statement, false);
    }
    if (!line.isEmpty()) {
        m_history.append(line);
        // One past the newest line, so the first Up brings that line back.
        m_historyIndex = m_history.size();
    }
    if (!m_keepInput) {
        m_input->clear();
    }
    // Entering exactly "zum" builds the completer from the words known now; words added later need
    // it entered again. uniqueKeys() lists a word once even when several entries serve it.
    if (line == QLatin1String("zum")) {
        if (m_completer) {
            m_completer->deleteLater();
        }
        m_completer = new QCompleter(m_commandTable.uniqueKeys(), this);
        m_input->setCompleter(m_completer);
    }
}

bool HxConsoleForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_input && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            stepHistory(key == Qt::Key_Up ? -1 : 1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void HxConsoleForm::stepHistory(int step)
{
    // With three lines the index runs from 0 to 3, where 3 stands for an empty input line; Up from
    // there gives 2, the newest line.
    m_historyIndex = qBound(0, m_historyIndex + step, m_history.size());
    m_input->setText(m_historyIndex < m_history.size() ? m_history.at(m_historyIndex) : QString());
}

void HxConsoleForm::cmd_echo(HxConArgs args)
{
    echoFrom(args, 1);
}

void HxConsoleForm::cmd_depth(HxConArgs args)
{
    if (args.size() == 1) {
        print("depth is ");
        print(m_depth);
        print(" lines\n");
        print("current console lines: ");
        print(m_view->document()->lineCount());
        print("\n");
    } else if (args.size() == 2) {
        bool ok = false;
        // Reading 64 bits lets 3000000000 parse and be bounded to 10000; text that is no number
        // gives depth 0, which leaves the limit to the rows of the view.
        const qint64 asked = args.arg(1).toLongLong(&ok);
        // The view is refilled with depth lines, so a huge depth would take the memory.
        m_depth = ok ? int(qBound<qint64>(0, asked, maxDepth)) : 0;
        if (ok && m_depth != asked) {
            print(QStringLiteral("depth is limited to 0 to %1 lines\n").arg(maxDepth));
        }
        // The refill takes its line count from outputLimit(), so m_depth must be set by now.
        clearOutput();
        print("depth=");
        print(m_depth);
        print(" lines\n");
    } else {
        print(args.named(QStringLiteral("doc")));
        print("\n");
    }
}

void HxConsoleForm::cmd_conHtml(HxConArgs args)
{
    if (args.size() == 1) {
        print("con.html is ");
        print(m_htmlMode ? "on" : "off");
        print("\n");
        return;
    }
    // A word that isTrue() does not accept switches to plain text.
    m_htmlMode = args.isTrue();
    // Cleared first: the refill would otherwise wipe the answer at once.
    clearOutput();
    print(m_htmlMode ? "Console is using HTML\n" : "Console is using plain text\n");
}

void HxConsoleForm::cmd_history(HxConArgs)
{
    for (const QString& line : qAsConst(m_history)) {
        print(line);
        print("\n");
    }
}

void HxConsoleForm::cmd_append(HxConArgs args)
{
    if (m_appendEnabled && checkArgCount(args, 1)) {
        m_input->setText(m_appendPrefix + QLatin1Char(' ') + args.arg(1));
    }
}

void HxConsoleForm::cmd_clear(HxConArgs)
{
    clearOutput();
}

void HxConsoleForm::cmd_ver(HxConArgs)
{
    print(QCoreApplication::applicationVersion());
    print("\n");
}

void HxConsoleForm::cmd_ts(HxConArgs args)
{
    // toLine() rebuilds the text that parse() split: "ts (+ 1 2)" leaves "(+ 1 2)" for the
    // evaluator.
    const QString expression = args.toLine().remove(QLatin1String("ts")).trimmed();
    QString out = m_evaluator.evaluate(expression.toLatin1());
    if (m_htmlMode) {
        // Without newlines the whole result stays in the buffer until the final print() and
        // becomes one entry.
        out.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    }
    print(out);
    print(m_htmlMode ? "<br>\n" : "\n");
}

void HxConsoleForm::cmd_aboutQt(HxConArgs)
{
    QApplication::aboutQt();
}

void HxConsoleForm::cmd_exit(HxConArgs)
{
    // Set first, so that code run by the closing windows already finds isExiting() true.
    m_exiting = true;
    QApplication::closeAllWindows();
}
