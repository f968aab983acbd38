#pragma once

#include "diagnostics/HxConArgs.h"

#include <QObject>

class HxConPlugin;

/// Lets an object that is no QObject serve console commands: its slot
/// invoke() hands the arguments on. The plug-in must outlive the adapter.
class HxConPluginAdapter : public QObject
{
    Q_OBJECT
public:
    HxConPluginAdapter(HxConPlugin* plugin, QObject* parent = nullptr);

public slots:
    void invoke(HxConArgs args);

private:
    HxConPlugin* m_plugin;
};
