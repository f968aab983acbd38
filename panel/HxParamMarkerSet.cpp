/*
 * Finds the marker for a pot, panel and slot and keeps track of which one each pot shows. Markers
 * are entered with add, after which move fades the old one out, picks the new one and settles the
 * shared state between the two pots. showOn and hide change only visibility, so a hidden marker
 * remains the pot's current one.
 */
#include "panel/HxParamMarkerSet.h"

#include "panel/HxParamMarker.h"

namespace {

bool isPot(int pot)
{
    return pot == 0 || pot == 1;
}

} // namespace

void HxParamMarkerSet::clear()
{
    m_byPanel.clear();
}

void HxParamMarkerSet::add(int panel, int pot, HxParamMarker* marker)
{
    if (marker && isPot(pot)) {
        m_byPanel[panel][size_t(pot)].append(marker);
    }
}

HxParamMarker* HxParamMarkerSet::find(int pot, int panel, int slot) const
{
    const auto lists = m_byPanel.constFind(panel);
    if (!isPot(pot) || lists == m_byPanel.constEnd()) {
        return nullptr;
    }
    for (const QPointer<HxParamMarker>& marker : lists.value()[size_t(pot)]) {
        // The slot is read from the marker's item data 14, which therefore has to be set for the
        // marker to be found.
        if (marker && marker->data(14).toInt() == slot) {
            return marker;
        }
    }
    return nullptr;
}

bool HxParamMarkerSet::isAssignable(int panel, int slot) const
{
    const HxParamMarker* marker = find(0, panel, slot);
    return marker && marker->data(18).toBool();
}

HxParamMarker* HxParamMarkerSet::shown(int pot) const
{
    return isPot(pot) ? m_shown[size_t(pot)].data() : nullptr;
}

int HxParamMarkerSet::shownPanel(int pot) const
{
    return isPot(pot) ? m_shownPanels[size_t(pot)] : -1;
}

void HxParamMarkerSet::move(int pot, int panel, int slot, bool shared, bool otherSet,
                            bool visibleNow)
{
    if (!isPot(pot)) {
        return;
    }
    const size_t at = size_t(pot);
    const Request request{panel, slot, shared};
    // Only panel, slot and sharing are compared; a call that differs just in otherSet or
    // visibleNow is dropped.
    if (request == m_lastRequests[at]) {
        return;
    }
    m_lastRequests[at] = request;
    m_shownPanels[at] = panel;
    HxParamMarker* old = m_shown[at];
    // Read before setShared below, because old and new are the same marker when only the sharing
    // changes.
    const bool wasShared = old && old->isShared();
    if (old) {
        old->animateVisible(false);
    }
    // A slot with no marker shows none.
    HxParamMarker* marker = find(pot, panel, slot);
    m_shown[at] = marker;
    if (marker) {
        // The second pot's marker takes the empty image when shared, leaving the first pot's to
        // show both.
        marker->setShared(shared, pot == 1);
    }
    // The pots are 0 and 1, so this gives the opposite one.
    const size_t other = 1 - at;
    if (wasShared && !otherSet && m_shown[other]) {
        m_shown[other]->setShared(false, false);
        m_shown[other]->animateVisible(true);
        // The stored request follows the marker's new state; otherwise a later request to share
        // the same slot would look like a repeat and be ignored.
        m_lastRequests[other].both = false;
    }
    if (marker && visibleNow) {
        marker->animateVisible(true);
    }
}

void HxParamMarkerSet::showOn(int panel)
{
    for (size_t pot = 0; pot < 2; ++pot) {
        if (m_shown[pot] && m_shownPanels[pot] == panel) {
            m_shown[pot]->animateVisible(true);
        }
    }
}

void HxParamMarkerSet::hide()
{
    for (const QPointer<HxParamMarker>& marker : m_shown) {
        if (marker) {
            // Hides at once, without a fade.
            marker->setVisible(false);
        }
    }
}
