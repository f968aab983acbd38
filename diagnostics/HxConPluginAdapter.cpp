/*
 * Hands invoked arguments to the plug-in's conCommand(), or does nothing when the plug-in is null.
 */
#include "diagnostics/HxConPluginAdapter.h"

#include "diagnostics/HxConPlugin.h"

HxConPluginAdapter::HxConPluginAdapter(HxConPlugin* plugin, QObject* parent)
    : QObject(parent), m_plugin(plugin)
{}

void HxConPluginAdapter::invoke(HxConArgs args)
{
    if (m_plugin) {
        m_plugin->conCommand(args);
    }
}
