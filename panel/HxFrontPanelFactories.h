#pragma once

#include "devices/HxPresetDescription.h"

#include <QString>

class HxMultiDev;
class QGraphicsScene;
class QObject;

// Each builds one pedal's window with its deep-edit panels on the scene and
// the controller behind it, set up; name is the pedal's serial-number text.
// The scene owns the items, parent the controller.
HxMultiDev* createDrevonGui(QGraphicsScene* scene, const QString& name, const QString& deviceName,
                            QObject* parent);
HxMultiDev* createKelvaneGui(QGraphicsScene* scene, const QString& name, const QString& deviceName,
                             QObject* parent);
HxMultiDev* createOstrelGui(QGraphicsScene* scene, const QString& name, const QString& deviceName,
                            QObject* parent);

// The factory of the pedal with that fid/pid; null for any other pedal.
using HxFrontPanelFactory = HxMultiDev* (*)(QGraphicsScene*, const QString&, const QString&,
                                            QObject*);
HxFrontPanelFactory frontPanelFactory(HxFidPid_t fidPid);
