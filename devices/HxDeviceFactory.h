#pragma once

#include "devices/HxDeviceConnection.h"
#include "devices/HxPresetDescription.h"

#include <functional>
#include <map>
#include <memory>

class HxDeviceBase;

using HxDeviceFactory = std::function<std::unique_ptr<HxDeviceBase>(const HxDeviceConnection&)>;
using HxDeviceFactoryRegistry = std::map<HxFidPid_t, HxDeviceFactory>;

/// The factories by family << 16 | product. Built on first use with the three
/// pedals' models registered explicitly, so linking the static library can
/// never drop one. GUI thread only.
HxDeviceFactoryRegistry& deviceFactoryRegistry();

/// Replaces an earlier factory for the same key.
void registerDeviceFactory(HxFidPid_t key, HxDeviceFactory factory);

/// The model for the connection's identity; empty when no factory has its key.
/// The result has no Qt parent: the unique pointer is its one owner.
std::unique_ptr<HxDeviceBase> createDeviceModel(const HxDeviceConnection& connection);
