#pragma once

#include <QByteArray>
#include <QPointer>
#include <QString>

/// One entry of the console's command table: the slot that serves a command
/// word. argCount 0: the slot takes nothing; 1: it takes one HxConArgs.
struct HxConCommand
{
    QPointer<QObject> target;
    QByteArray slot;
    QString help;
    int argCount = 1;
};
