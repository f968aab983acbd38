#pragma once

#include <QString>
#include <QStringList>

/// One user symbol of the console: a macro, optionally with parameters.
struct HxConSymbol
{
    QString name;
    QStringList parameters;
    QString body;
    QString doc;

    bool operator==(const HxConSymbol& o) const
    {
        return name == o.name && parameters == o.parameters && body == o.body && doc == o.doc;
    }
};
