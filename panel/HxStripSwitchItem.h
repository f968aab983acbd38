#pragma once

#include "panel/HxStripBtnItem.h"

// A button that latches: each press toggles it and reports the new state.
class HxStripSwitchItem : public HxStripBtnItem
{
    Q_OBJECT

public:
    enum
    {
        Type = UserType + 15
    };

    HxStripSwitchItem(QGraphicsScene* scene, QGraphicsItem* parent,
                      const QString& name = QStringLiteral("noname"));
    int type() const override { return Type; }
};
