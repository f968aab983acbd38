#pragma once

#include <QMap>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QVariantList>

/// The arguments of one console statement, handed by value to every command
/// slot. Argument 0 is the command word; the named value "doc" carries the
/// help text of the command being run.
class HxConArgs
{
public:
    /// Registers the type for queued command calls under "HxConArgs".
    static void registerMetaType();

    /// Appends the arguments of \a line: blanks separate words, a text between
    /// double quotes is one argument, blanks included.
    void parse(const QString& line);
    void clear();

    QString command() const { return arg(0); }
    QString arg(int i) const { return arg(i, QString()).toString(); }
    QVariant arg(int i, const QVariant& def) const;
    int size() const { return m_arguments.size(); }
    bool isEmpty() const { return m_arguments.isEmpty(); }
    const QVariantList& arguments() const { return m_arguments; }
    void setArguments(const QVariantList& arguments) { m_arguments = arguments; }

    QString joinFrom(int i) const;
    QString join() const { return joinFrom(0); }
    /// The arguments as a statement again: one holding a blank goes back
    /// between double quotes.
    QString toLine() const;

    QString named(const QString& key, const QString& def = QString()) const;
    void setNamed(const QString& key, const QVariant& value) { m_named.insert(key, value); }
    void clearNamed() { m_named.clear(); }

    const QString& name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }

    /// Whether argument 1 says yes: "1", "on", "yes" or "true", any case.
    bool isTrue() const;

private:
    QVariantList m_arguments;
    QMap<QString, QVariant> m_named;
    QString m_name;
};

Q_DECLARE_METATYPE(HxConArgs)
