/*
 * Splits console statements into arguments and joins them into text again. The arguments are kept
 * as QVariants and mostly read back as strings. parse() adds to the list, so an object used for a
 * new statement needs clear() first, which also drops the name and the named values.
 */
#include "diagnostics/HxConArgs.h"

#include <QStringList>

void HxConArgs::registerMetaType()
{
    qRegisterMetaType<HxConArgs>("HxConArgs");
}

void HxConArgs::parse(const QString& line)
{
    if (line.isEmpty()) {
        return;
    }
    // Dropping empty pieces makes "" vanish and swap quoted and plain state.
    bool quoted = line.startsWith(QLatin1Char('"'));
    const QStringList pieces = line.split(QLatin1Char('"'), Qt::SkipEmptyParts);
    // Pieces alternate between plain and quoted text: echo "a b" c splits into plain echo, quoted
    // a b and plain c, giving three arguments.
    for (const QString& piece : pieces) {
        if (quoted) {
            m_arguments.append(piece);
        } else {
            for (const QString& word : piece.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                m_arguments.append(word);
            }
        }
        quoted = !quoted;
    }
}

void HxConArgs::clear()
{
    m_name.clear();
    m_named.clear();
    m_arguments.clear();
}

QVariant HxConArgs::arg(int i, const QVariant& def) const
{
    // An index outside the list, negative ones included, gives the default.
    return i >= 0 && i < m_arguments.size() ? m_arguments.at(i) : def;
}

QString HxConArgs::joinFrom(int i) const
{
    QStringList words;
    for (int k = qMax(0, i); k < m_arguments.size(); ++k) {
        words.append(m_arguments.at(k).toString());
    }
    return words.join(QLatin1Char(' ')).trimmed();
}

QString HxConArgs::toLine() const
{
    QString line;
    for (const QVariant& a : m_arguments) {
        const QString text = a.toString();
        if (text.contains(QLatin1Char(' '))) {
            line += QLatin1Char('"') + text + QLatin1Char('"');
        } else {
            line += text + QLatin1Char(' ');
        }
    }
    return line.trimmed();
}

QString HxConArgs::named(const QString& key, const QString& def) const
{
    const auto it = m_named.constFind(key);
    return it == m_named.constEnd() ? def : it.value().toString();
}

bool HxConArgs::isTrue() const
{
    // A command word alone counts as no.
    if (m_arguments.size() < 2) {
        return false;
    }
    const QString v = m_arguments.at(1).toString().toLower().trimmed();
    return v == QLatin1String("1") || v == QLatin1String("on") || v == QLatin1String("yes") ||
           v == QLatin1String("true");
}
