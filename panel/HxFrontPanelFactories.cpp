/*
 * Assembles a pedal's complete window through one template, which the public factories call with
 * their controller class. The order is fixed: the descriptor is looked up first, the window is
 * built from it, the effect panels are attached to that window, and the controller takes both
 * before setup runs. The controller class supplies the fid/pid by which the descriptor is found.
 */
#include "panel/HxFrontPanelFactories.h"

#include "midilib/HxLogCategories.h"
#include "panel/HxDevItem.h"
#include "panel/HxDrevonGui.h"
#include "panel/HxEffectPanelBuilder.h"
#include "panel/HxEffectPanelMap.h"
#include "panel/HxFrontPanelBuilder.h"
#include "panel/HxKelvaneGui.h"
#include "panel/HxOstrelGui.h"
#include "panel/HxPanelDescriptors.h"
#include "panel/HxPanelRecord.h"

namespace {

void addEffectPanel(QGraphicsScene* scene, const HxDevGUIInfo& d, HxDevItem* window, int type,
                    HxEffectPanelMap::element_type& map)
{
    std::unique_ptr<HxEffectPanel> panel = createEffectPanel(scene, d, type);
    // A type without a panel gets no entry in the map, so a lookup by type has to allow for its
    // absence.
    if (!panel) {
        return;
    }
    // Each panel starts hidden, and its children then carry the device name under key 5, as the
    // front-panel items do.
    panel->showChildren(false);
    panel->attachTo(window);
    panel->forEachChild([&d](QGraphicsItem* item) { item->setData(5, d.name); });
    map[type] = std::move(panel);
}

HxEffectPanelMap createEffectPanels(QGraphicsScene* scene, const HxDevGUIInfo& d, HxDevItem* window)
{
    auto map = std::make_shared<HxEffectPanelMap::element_type>();
    for (int type : d.panelTypes) {
        addEffectPanel(scene, d, window, type, *map);
    }
    // One more panel is made besides the listed types, kept under the type count itself as its
    // key.
    addEffectPanel(scene, d, window, d.typeCount, *map);
    return map;
}

template <typename Gui>
HxMultiDev* createGui(QGraphicsScene* scene, const QString& name, const QString& deviceName,
                      QObject* parent)
{
    HxDevGUIInfo d;
    // Both tests come before anything is created, so a null scene or an unknown descriptor returns
    // null and leaves no items on the scene.
    if (!scene || !panelDescriptor(Gui::panelRecord().fidPid(), name, deviceName, &d)) {
        return nullptr;
    }
    HxDevItem* window = createDevicePanel(scene, d);
    HxEffectPanelMap panels = createEffectPanels(scene, d, window);
    auto* gui = new Gui(d, window, std::move(panels), parent);
    gui->setup();
    return gui;
}

} // namespace

HxMultiDev* createDrevonGui(QGraphicsScene* scene, const QString& name, const QString& deviceName,
                            QObject* parent)
{
    return createGui<HxDrevonGui>(scene, name, deviceName, parent);
}

HxMultiDev* createKelvaneGui(QGraphicsScene* scene, const QString& name, const QString& deviceName,
                             QObject* parent)
{
    return createGui<HxKelvaneGui>(scene, name, deviceName, parent);
}

HxMultiDev* createOstrelGui(QGraphicsScene* scene, const QString& name, const QString& deviceName,
                            QObject* parent)
{
    return createGui<HxOstrelGui>(scene, name, deviceName, parent);
}

HxFrontPanelFactory frontPanelFactory(HxFidPid_t fidPid)
{
    const HxPanelRecord* record = findPanelRecord(fidPid);
    return record ? record->factory : nullptr;
}
