#pragma once

#include "diagnostics/HxConArgs.h"
#include "diagnostics/HxConCommand.h"
#include "diagnostics/HxConSymbol.h"
#include "diagnostics/HxTsEvaluator.h"

#include <QMap>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <QCompleter>
class QLabel;
class QLineEdit;
class QTextEdit;

/// The debug console: an input line that runs statements of the console's
/// command language, an output view of what commands print, a history, user
/// symbols and the window's own commands. Commands are slots found by name in
/// the command table; everything they print goes through print(), whose
/// completed lines are shown after a short delay.
class HxConsoleForm : public QWidget
{
    Q_OBJECT
public:
    /// Substitution gives up after this many passes, or when a statement
    /// grows to more than maxArguments arguments: symbols that refer to each
    /// other would otherwise be replaced without end.
    static constexpr int maxSubstitutionPasses = 32;
    static constexpr int maxArguments = 1000;
    /// A statement grown by parameters or symbols to more characters than
    /// this is refused, as is one of more than maxArguments arguments.
    static constexpr int maxExpansionLength = 65536;
    /// The most output lines depth keeps; the view is refilled with that many.
    static constexpr int maxDepth = 10000;

    explicit HxConsoleForm(QWidget* parent = nullptr);
    ~HxConsoleForm() override;

    /// Adds a command word served by \a slot of \a target; argCount 1 when the
    /// slot takes one HxConArgs, 0 when it takes nothing. A newer entry for a
    /// word is tried first.
    void addCommand(const QString& word, QObject* target, const char* slot, const QString& help,
                    int argCount = 1);

    void print(const QString& text);
    void print(const char* text);
    void print(qint64 number);

    bool execute(const QString& statement, bool direct);
    bool dispatch(HxConArgs& args, bool direct);
    /// Replaces arguments that name a key of \a map by its value until nothing
    /// changes. False when it had to give up; \a unresolved then names the
    /// symbols replaced in the last pass.
    static bool substituteSymbols(HxConArgs& args, const QMap<QString, QString>& map,
                                  QStringList* unresolved = nullptr);
    bool checkArgCount(const HxConArgs& args, int n);
    /// Reads "def NAME ["doc"] [[ params ]] body"; a failure sets \a error and
    /// gives an empty symbol.
    static HxConSymbol parseDefinition(const QString& line, QString* error);
    static QStringList tokenizeDefinition(const QString& line);

    void flushOutput();
    void clearOutput();
    void clearView();
    void echoFrom(const HxConArgs& args, int i);

    const QMap<QString, HxConSymbol>& userSymbols() const { return m_userSymbols; }
    const QMap<QString, QString>& readOnlySymbols() const { return m_readOnlySymbols; }
    const QStringList& outputLines() const { return m_outputLines; }
    const QStringList& history() const { return m_history; }
    QLineEdit* inputLine() const { return m_input; }
    QTextEdit* outputView() const { return m_view; }
    QLabel* statusLabel() const { return m_status; }
    QCompleter* completer() const { return m_completer; }
    bool htmlMode() const { return m_htmlMode; }
    int depth() const { return m_depth; }
    bool isExiting() const { return m_exiting; }
    /// The number of output entries kept: depth, or the rows the view shows when more.
    int outputLimit() const;

    QString definitionsFolder() const { return m_definitionsFolder; }
    void setDefinitionsFolder(const QString& folder) { m_definitionsFolder = folder; }
    void setAutoSpace(bool on) { m_autoSpace = on; }
    void setKeepInput(bool on) { m_keepInput = on; }
    void setAppend(bool enabled, const QString& prefix);

signals:
    /// One completed output entry, as it is kept for the view.
    void entryAdded(const QString& entry);

public slots:
    void setVisible(bool visible) override;
    void on_lineEdit_returnPressed();
    void refreshTextOutput();

    void cmd_echo(HxConArgs args);
    void cmd_depth(HxConArgs args);
    void cmd_conHtml(HxConArgs args);
    void cmd_history(HxConArgs args);
    void cmd_append(HxConArgs args);
    void cmd_help(HxConArgs args);
    void cmd_def(HxConArgs args);
    void cmd_defSave(HxConArgs args);
    void cmd_lsDef(HxConArgs args);
    void cmd_undef(HxConArgs args);
    void cmd_defLoad(HxConArgs args);
    void cmd_clear(HxConArgs args);
    void cmd_ver(HxConArgs args);
    void cmd_doc(HxConArgs args);
    void cmd_ts(HxConArgs args);
    void cmd_aboutQt(HxConArgs args);
    void cmd_exit(HxConArgs args);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void printExpansionTooLarge(const QString& word);
    void buildForm();
    void addBuiltInCommands();
    QString definitionsPath(const HxConArgs& args);
    void helpAsHtml(const QList<QPair<QString, HxConCommand>>& entries);
    void helpAsText(const QList<QPair<QString, HxConCommand>>& entries);
    void stepHistory(int step);

    QLineEdit* m_input = nullptr;
    QTextEdit* m_view = nullptr;
    QLabel* m_status = nullptr;

    QString m_buffer;
    bool m_autoSpace = false;

    QMultiMap<QString, HxConCommand> m_commandTable;
    QMap<QString, HxConSymbol> m_userSymbols;
    QMap<QString, QString> m_readOnlySymbols;
    HxTsEvaluator m_evaluator;

    QTimer m_refreshTimer;
    bool m_prefillPending = false;
    int m_depth = 500;
    QStringList m_outputLines;
    QStringList m_history;
    int m_historyIndex = 0;
    QString m_definitionsFolder;
    bool m_keepInput = false;
    bool m_appendEnabled = false;
    QString m_appendPrefix;
    bool m_htmlMode = false;
    bool m_exiting = false;
    QPointer<QCompleter> m_completer;
};
