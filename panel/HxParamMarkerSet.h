#pragma once

#include <QList>
#include <QMap>
#include <QPointer>

#include <array>

class HxParamMarker;

// The parameter markers of one pedal's deep-edit panels: for each panel and
// assignable pot the markers by the slot they stand under, and for each pot
// the one marker shown. The markers belong to the scene; once one is gone
// it is neither found nor shown again.
class HxParamMarkerSet
{
public:
    void clear();
    void add(int panel, int pot, HxParamMarker* marker);
    // The pot's marker under the slot of the panel; null when it has none.
    HxParamMarker* find(int pot, int panel, int slot) const;
    // The first pot's marker there says whether a pot may take the slot.
    bool isAssignable(int panel, int slot) const;
    HxParamMarker* shown(int pot) const;
    int shownPanel(int pot) const;
    // The pot's marker moves to the slot of the panel, drawn shared when both
    // pots are on it; a marker that was shared with the other pot hands it
    // its own place back when the other is no longer set. A request equal to
    // the last one for the pot changes nothing.
    void move(int pot, int panel, int slot, bool shared, bool otherSet, bool visibleNow);
    // Fades in the shown markers that stand on the panel.
    void showOn(int panel);
    void hide();

private:
    struct Request
    {
        int panel = -1;
        int slot = -1;
        bool both = false;
        bool operator==(const Request& o) const
        {
            return panel == o.panel && slot == o.slot && both == o.both;
        }
    };
    using PotLists = std::array<QList<QPointer<HxParamMarker>>, 2>;

    QMap<int, PotLists> m_byPanel;
    std::array<QPointer<HxParamMarker>, 2> m_shown;
    std::array<int, 2> m_shownPanels{{-1, -1}};
    std::array<Request, 2> m_lastRequests{};
};
