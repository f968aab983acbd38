/*
 * Maps a family and product key to the function that builds that pedal's model, and looks a
 * connection's identity up in that map.
 */
#include "devices/HxDeviceFactory.h"

#include "devices/HxDeviceDrevon.h"
#include "devices/HxDeviceKelvane.h"
#include "devices/HxDeviceOstrel.h"

namespace {

HxDeviceFactoryRegistry builtInFactories()
{
    HxDeviceFactoryRegistry registry;
    // The key is family << 16 | product, here 0x120003.
    registry[makeFidPid(0x12, 3)] = &HxDeviceOstrel::create;
    registry[makeFidPid(0x12, 2)] = &HxDeviceKelvane::create;
    registry[makeFidPid(0x12, 1)] = &HxDeviceDrevon::create;
    return registry;
}

} // namespace

HxDeviceFactoryRegistry& deviceFactoryRegistry()
{
    static HxDeviceFactoryRegistry registry = builtInFactories();
    return registry;
}

void registerDeviceFactory(HxFidPid_t key, HxDeviceFactory factory)
{
    deviceFactoryRegistry()[key] = std::move(factory);
}

std::unique_ptr<HxDeviceBase> createDeviceModel(const HxDeviceConnection& connection)
{
    const HxMidiIdentity& id = connection.midiIdentity();
    // Only the low byte of each code counts, to match the registered keys.
    const HxFidPid_t key = makeFidPid(id.familyCode() & 0xFF, id.memberCode() & 0xFF);
    const HxDeviceFactoryRegistry& registry = deviceFactoryRegistry();
    const auto it = registry.find(key);
    // Calling an empty std::function throws, so a key registered with one is treated as unknown.
    if (it == registry.end() || !it->second) {
        return nullptr;
    }
    return it->second(connection);
}
