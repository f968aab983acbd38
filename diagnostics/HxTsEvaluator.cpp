/*
 * Evaluates parenthesised prefix expressions with a stack of frames instead of recursion.
 * evaluate() spaces out the input, then tsRun() takes tokens off its front: "(" pushes a frame,
 * words and numbers fill the top one, and ")" reduces it to a text value that becomes an argument
 * of the frame below. Errors go through fail(), which empties the stack and sets m_failed; code
 * that runs after a possible failure must test that flag before it touches m_frames.
 */
#include "diagnostics/HxTsEvaluator.h"

#include <limits>

namespace {

// Text that is not an integer (decimals included) counts as 0.
qint32 toInt32(const QString& text)
{
    bool ok = false;
    // Integers outside 32 bits fail to parse as well, so 2147483648 counts as 0.
    const qint32 v = text.toInt(&ok);
    return ok ? v : 0;
}

// Overflow wraps around instead of being undefined.
qint32 wrap(qint64 v)
{
    // Keeps the low 32 bits: 2147483647 + 1 comes out as -2147483648.
    return static_cast<qint32>(static_cast<quint32>(static_cast<quint64>(v)));
}

} // namespace

QString HxTsEvaluator::evaluate(const QByteArray& latin1)
{
    tsSetInput(latin1);
    m_output.clear();
    tsRun();
    return m_output;
}

void HxTsEvaluator::tsSetInput(const QByteArray& latin1)
{
    QString spaced;
    for (const QChar c : QString::fromLatin1(latin1)) {
        // Spaces around these characters make each a token of its own, so "(+ 1 2)" needs no
        // further splitting rules. A minus sign is parted from its digits too; (- 0 5) yields -5.
        if (QStringLiteral("+-*/[](){}\"'").contains(c)) {
            spaced += QLatin1Char(' ') + c + QLatin1Char(' ');
        } else {
            spaced += c;
        }
    }
    m_input = spaced;
}

HxTsEvaluator::Token HxTsEvaluator::tsNextToken()
{
    int start = 0;
    while (start < m_input.size() && m_input.at(start) == QLatin1Char(' ')) {
        ++start;
    }
    int end = start;
    while (end < m_input.size() && m_input.at(end) != QLatin1Char(' ')) {
        ++end;
    }
    const QString text = m_input.mid(start, end - start);
    m_input.remove(0, end);
    if (text.isEmpty()) {
        return {TokenKind::End, text};
    }
    bool isNumber = false;
    const double value = text.toDouble(&isNumber);
    // Zero falls through and comes out as a Word, which tsPushWord() appends as an argument once
    // the frame has a name.
    if (isNumber && value != 0.0) {
        return {TokenKind::Number, text};
    }
    if (QStringLiteral("*+-/").contains(text.at(0))) {
        return {TokenKind::Operator, text};
    }
    if (text == QLatin1String("(")) {
        return {TokenKind::Open, text};
    }
    if (text == QLatin1String(")")) {
        return {TokenKind::Close, text};
    }
    return {TokenKind::Word, text};
}

bool HxTsEvaluator::tsPushFrame()
{
    if (m_frames.size() >= maxFrames) {
        fail(QStringLiteral("error, more than %1 open parentheses").arg(maxFrames));
        return false;
    }
    m_frames.append(TsFrame());
    return true;
}

void HxTsEvaluator::tsPushWord(const QString& word)
{
    TsFrame& frame = m_frames.last();
    // NUL marks a frame still without a name, so the first word or operator names it and later
    // ones are arguments. Numbers bypass this, hence (1 + 2) gives 3 just as (+ 1 2) does.
    if (frame.name == nul()) {
        frame.name = word;
    } else {
        frame.arguments.append(word);
    }
}

QString HxTsEvaluator::tsEvalFrame()
{
    m_result = nul();
    const TsFrame frame = m_frames.last();
    QStringList rest = frame.arguments;
    QString acc = rest.isEmpty() ? nul() : rest.takeFirst();
    const QString& name = frame.name;
    if (name == QLatin1String("+") || name == QLatin1String("-") || name == QLatin1String("*") ||
        name == QLatin1String("/")) {
        acc = arithmetic(name, acc, rest);
        if (m_failed) {
            return m_result;
        }
    } else if (name == QLatin1String("prt")) {
        QString text = acc + QLatin1Char(' ');
        for (const QString& a : rest) {
            text += a + QLatin1Char(' ');
        }
        // This assignment replaces the text of an earlier prt in the same run.
        m_output = text.remove(QLatin1Char('"')).trimmed();
        acc = nul();
    } else if (name == QLatin1String("range")) {
        acc = range(acc);
        if (m_failed) {
            return m_result;
        }
    } else if (name == QLatin1String("def")) {
        const QString value = rest.join(QLatin1Char(' '));
        // Checked before the insert, so a refused def leaves the variable's former value in place.
        if (value.size() > maxVariableLength) {
            fail(QStringLiteral("error, variable %1 would hold more than %2 characters")
                     .arg(acc)
                     .arg(maxVariableLength));
            return m_result;
        }
        m_variables.insert(acc, value);
        acc = nul();
    } else {
        // Any other name is looked up as a variable, and the frame's arguments are ignored.
        acc = tsGetVar(name);
    }
    // Reached only without a failure; after fail() the stack is already empty and there would be
    // no frame to remove.
    m_frames.removeLast();
    if (m_frames.isEmpty()) {
        m_result = acc;
    } else {
        m_frames.last().arguments.append(acc);
    }
    return m_result;
}

QString HxTsEvaluator::arithmetic(const QString& op, QString acc, const QStringList& rest)
{
    for (const QString& arg : rest) {
        // Folds from the left, so (- 10 3 2) goes 10, 7, 5. The 64-bit operands hold any product
        // of two 32-bit values, and also -2147483648 / -1, before wrap() cuts the result.
        const qint64 a = toInt32(acc);
        const qint64 b = toInt32(arg);
        qint64 r = 0;
        switch (op.at(0).toLatin1()) {
        case '+':
            r = a + b;
            break;
        case '-':
            r = a - b;
            break;
        case '*':
            r = a * b;
            break;
        default:
            if (b == 0) {
                fail(QStringLiteral("error, division by zero"));
                return acc;
            }
            r = a / b;
            break;
        }
        acc = QString::number(wrap(r));
    }
    return acc;
}

QString HxTsEvaluator::range(const QString& acc)
{
    if (acc == nul()) {
        return acc;
    }
    const qint32 n = toInt32(acc);
    if (n > maxRange) {
        fail(QStringLiteral("error, range above %1").arg(maxRange));
        return acc;
    }
    // The list starts with 0 whatever n is: 4 gives "0 1 2 3", while 1, 0 and negative values give
    // "0". The joined text counts as one argument in the frame below.
    QStringList numbers{QStringLiteral("0")};
    for (qint32 i = 1; i < n; ++i) {
        numbers.append(QString::number(i));
    }
    return numbers.join(QLatin1Char(' '));
}

void HxTsEvaluator::tsRun()
{
    m_result.clear();
    m_failed = false;
    for (;;) {
        const Token token = tsNextToken();
        if (token.kind == TokenKind::End) {
            break;
        }
        // Outside a frame only "(" may follow, which also guarantees that m_frames.last() exists
        // in the cases below.
        if (m_frames.isEmpty() && token.kind != TokenKind::Open) {
            break;
        }
        switch (token.kind) {
        case TokenKind::Number:
            m_frames.last().arguments.append(token.text);
            break;
        case TokenKind::Open:
            tsPushFrame();
            break;
        case TokenKind::Close:
            m_result = tsEvalFrame();
            break;
        default:
            tsPushWord(token.text);
            break;
        }
        // Closing the outermost frame ends the run, so in "(+ 1 2) (+ 3 4)" only the first
        // expression is evaluated.
        if (m_failed || m_frames.isEmpty()) {
            break;
        }
    }
    if (m_failed) {
        return;
    }
    if (m_result != nul()) {
        // The line end is added even without prt text, so (+ 1 2) gives a line end and then 3.
        m_output += QLatin1Char('\n') + m_result;
    }
}

QString HxTsEvaluator::tsGetVar(const QString& name) const
{
    return m_variables.value(name, nul());
}

void HxTsEvaluator::fail(const QString& error)
{
    // A failed run leaves no half-built frames for the next one to continue.
    m_frames.clear();
    m_input.clear();
    m_output = error;
    m_result = nul();
    m_failed = true;
}
