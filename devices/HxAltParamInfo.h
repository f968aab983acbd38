#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

/// The parameter currently on one assignable pot. The defaults describe no
/// parameter at all.
struct HxAltParamInfo
{
    int paramIndex = -1;
    QString name;
    quint8 paramController = 255;
    // The controller of the pot the parameter sits on (9 or 16).
    quint8 potController = 255;
    quint8 maxValue = 255;
    QStringList valueTexts;
    int effectType = -1;
};
