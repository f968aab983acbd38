/*
 * Sorts the children of a pedal's window into slots, so that its controller can reach a control by
 * number or role. bind takes one child at a time: the item type narrows the choice, then the name
 * under data key 2, split into prefix and number, picks the slot. The getters read null or an
 * empty list until bind has run. Slots are QPointers, so they clear themselves when the scene
 * deletes an item.
 */
#include "panel/HxFrontPanelItems.h"

#include "midilib/HxLogCategories.h"
#include "panel/HxDispItem.h"
#include "panel/HxEncoderItem.h"
#include "panel/HxExpAssignmentMgr.h"
#include "panel/HxExpCtrolOverlay.h"
#include "panel/HxLedItem.h"
#include "panel/HxStripBtnItem.h"
#include "panel/HxStripItem.h"

#include <QStringList>

#include <algorithm>

namespace {

// The tap button is recognised by this type number and then held as a plain HxStripItem.
constexpr int typeTap = QGraphicsItem::UserType + 16;

// (prefix, index) of a control name such as "pot_3"; false when either is missing.
bool splitName(const QString& name, QString* prefix, int* index)
{
    const QStringList parts = name.split(QLatin1Char('_'));
    if (parts.size() < 2 || parts.at(0).isEmpty()) {
        return false;
    }
    // "pot_3" gives "pot" and 3, and parts after the second are ignored. With "pot_x" the outputs
    // are still written, the index as 0, so they count only when the result is true.
    bool ok = false;
    *index = parts.at(1).toInt(&ok, 10);
    *prefix = parts.at(0);
    return ok;
}

template <typename T, size_t N>
bool storeBounded(std::array<QPointer<T>, N>& table, int bound, T* item, const QString& prefix,
                  int index)
{
    // The descriptor may ask for more than the table holds: a bound of 10 on the eight knob slots
    // gives a limit of 8, and index 8 is logged and dropped. A repeated index replaces the earlier
    // item.
    const int limit = std::min(bound, int(N));
    if (index < 0 || index >= limit) {
        qCWarning(hxlib_errors).noquote()
            << prefix + QStringLiteral(" id out of range: max=") << limit << " is " << index;
        return false;
    }
    table[size_t(index)] = item;
    return true;
}

template <typename T, size_t N> T* entry(const std::array<QPointer<T>, N>& table, int index)
{
    // Checked against the table size alone; a slot above the descriptor's bound was never filled
    // and reads null.
    return index >= 0 && index < int(N) ? table[size_t(index)].data() : nullptr;
}

template <typename T, size_t N> QList<T*> bound(const std::array<QPointer<T>, N>& table)
{
    // Empty slots are left out, so a place in the list is not the control's number: with pot_0 and
    // pot_2 bound, pot_2 comes second.
    QList<T*> list;
    for (const QPointer<T>& item : table) {
        if (item) {
            list.append(item);
        }
    }
    return list;
}

} // namespace

HxFrontPanelItems::HxFrontPanelItems(const HxDevGUIInfo& descriptor)
    : m_knobBound(descriptor.knobCount), m_lampBound(descriptor.lampCount),
      m_assignBound(descriptor.assignButtonCount), m_panelBound(descriptor.panelCount)
{}

void HxFrontPanelItems::bind(QGraphicsItem* item, HxExpAssignmentMgr& exp)
{
    // The type is tested before each static_cast, which makes no check of its own. Display and
    // encoder are known by type alone, so they bind whatever their name; the rest need a name that
    // splits.
    const int type = item->type();
    if (type == HxDispItem::Type) {
        m_display = static_cast<HxDispItem*>(item);
        return;
    }
    if (type == HxEncoderItem::Type) {
        m_encoder = static_cast<HxEncoderItem*>(item);
        return;
    }
    QString prefix;
    int index = 0;
    if (!splitName(item->data(2).toString(), &prefix, &index)) {
        return;
    }
    if (type == HxLedItem::Type && prefix == QLatin1String("led")) {
        storeBounded(m_lamps, m_lampBound, static_cast<HxLedItem*>(item), prefix, index);
    } else if (type == typeTap && prefix == QLatin1String("tap")) {
        m_tapButton = static_cast<HxStripItem*>(item);
    } else if (type == HxStripBtnItem::Type) {
        auto* button = static_cast<HxStripItem*>(item);
        if (prefix == QLatin1String("assbtn")) {
            storeBounded(m_assignButtons, m_assignBound, button, prefix, index);
        } else if (prefix == QLatin1String("valbtn")) {
            m_valueButton = button;
        } else if (prefix == QLatin1String("tabs")) {
            m_tabs = button;
        }
    } else if (type == HxStripItem::Type) {
        auto* strip = static_cast<HxStripItem*>(item);
        if (prefix == QLatin1String("pot")) {
            storeBounded(m_knobs, m_knobBound, strip, prefix, index);
        } else if (prefix == QLatin1String("panel")) {
            storeBounded(m_panelStrips, m_panelBound, strip, prefix, index);
        } else if (prefix == QLatin1String("overlays")) {
            m_overlay = strip;
            // The backdrop takes no mouse buttons, so a press on it goes on to the items beneath.
            strip->setAcceptedMouseButtons(Qt::NoButton);
        }
    } else if (type == HxExpCtrolOverlay::Type && prefix == QLatin1String("exppot")) {
        // The manager gets the overlay with the number from its name, and the overlay then stays
        // hidden until something shows it.
        exp.addOverlay(static_cast<HxExpCtrolOverlay*>(item), index);
        item->setVisible(false);
    }
}

HxStripItem* HxFrontPanelItems::knob(int index) const
{
    return entry(m_knobs, index);
}

HxLedItem* HxFrontPanelItems::lamp(int index) const
{
    return entry(m_lamps, index);
}

HxStripItem* HxFrontPanelItems::assignButton(int index) const
{
    return entry(m_assignButtons, index);
}

HxStripItem* HxFrontPanelItems::panelStrip(int index) const
{
    return entry(m_panelStrips, index);
}

QList<HxStripItem*> HxFrontPanelItems::knobs() const
{
    return bound(m_knobs);
}

QList<HxLedItem*> HxFrontPanelItems::lamps() const
{
    return bound(m_lamps);
}

QList<HxStripItem*> HxFrontPanelItems::assignButtons() const
{
    return bound(m_assignButtons);
}

HxDispItem* HxFrontPanelItems::display() const
{
    return m_display;
}

HxEncoderItem* HxFrontPanelItems::encoder() const
{
    return m_encoder;
}

HxStripItem* HxFrontPanelItems::valueButton() const
{
    return m_valueButton;
}

HxStripItem* HxFrontPanelItems::tapButton() const
{
    return m_tapButton;
}

HxStripItem* HxFrontPanelItems::tabs() const
{
    return m_tabs;
}

// This is the deep-edit backdrop named "overlays"; the expression overlays are handed to
// HxExpAssignmentMgr and not kept here.
HxStripItem* HxFrontPanelItems::overlay() const
{
    return m_overlay;
}
