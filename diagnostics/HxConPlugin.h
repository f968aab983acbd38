#pragma once

class HxConArgs;

/// A console command server that is no QObject; HxConPluginAdapter calls it.
class HxConPlugin
{
public:
    virtual ~HxConPlugin() = default;
    virtual void conCommand(const HxConArgs& args) = 0;
};
