#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

/// The console's small prefix expression language, e.g. (+ 1 (* 2 3)):
/// 32-bit integer arithmetic, prt, range and named text variables. Variables
/// and frames left open by an unbalanced run outlive the run; the next run's
/// tokens continue those frames.
class HxTsEvaluator
{
public:
    /// Open frames are bounded: deeper input is refused with an error.
    static constexpr int maxFrames = 100;
    /// range makes at most this many numbers.
    static constexpr int maxRange = 100000;
    /// def refuses a value longer than this, so a variable cannot double without end.
    static constexpr int maxVariableLength = 1 << 20;

    /// Runs \a latin1 and gives what the run prints: an error line, or the
    /// prt text and, after a line end, the outermost frame's value.
    QString evaluate(const QByteArray& latin1);

    int openFrames() const { return m_frames.size(); }
    QString variable(const QString& name) const { return tsGetVar(name); }

private:
    enum class TokenKind
    {
        End,
        Number,
        Operator,
        Open,
        Close,
        Word,
    };
    struct Token
    {
        TokenKind kind;
        QString text;
    };
    struct TsFrame
    {
        QString name = nul();
        QStringList arguments;
    };

    static QString nul() { return QStringLiteral("NUL"); }

    void tsSetInput(const QByteArray& latin1);
    Token tsNextToken();
    bool tsPushFrame();
    void tsPushWord(const QString& word);
    QString tsEvalFrame();
    void tsRun();
    QString tsGetVar(const QString& name) const;
    QString arithmetic(const QString& op, QString acc, const QStringList& rest);
    QString range(const QString& acc);
    void fail(const QString& error);

    QString m_output;
    QString m_input;
    QHash<QString, QString> m_variables;
    QVector<TsFrame> m_frames;
    QString m_result;
    bool m_failed = false;
};
