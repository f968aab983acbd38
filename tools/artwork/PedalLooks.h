#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

#include <vector>

// What the artwork of one pedal needs to know: its colours and texts, the
// names of its own images, and where its lamps and knobs stand. Effect-type
// and knob names come from the pedal's product table.
struct PedalLook
{
    int productId;
    QString folder;      // "pid1"
    QString imagePrefix; // "Drevon"
    QString productName;
    QString subtitle;
    QColor enclosure;
    QColor accent;
    QString normalPanel;
    QString extendedPanel;
    QString deepEditPanel;
    int lampCount;
    int overlayOffset; // deep-edit backdrop frame = (type + offset) mod 12
    int encoderOffset; // encoder position = (type + offset) mod 12
    int steppedType;   // effect type whose panel has ten narrow columns, or -1
    bool tremoloMarkers;
    QStringList effectTypes;
    QStringList knobNames; // by knob number; empty where the panel has no knob

    QString imagePath(const QString& name) const
    {
        return QStringLiteral(":/ui/res/%1/%2%3.png").arg(folder, imagePrefix, name);
    }
};

std::vector<PedalLook> pedalLooks();
