#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

// Where an arrangement puts one window: the uniform factor its transform is
// multiplied by and the position it goes to, in scene coordinates.
struct HxWindowPlacement
{
    int window = -1; // index in the list given
    double factor = 1.0;
    QPointF pos;
};

// The geometry of the window arrangements, kept apart from the scene: from
// the visible scene rect and the windows' current scene sizes to where each
// window goes.
class HxWindowArrangement
{
public:
    struct FocusWindow
    {
        QSizeF size;
        bool focused = false;  // has keyboard focus
        bool activity = false; // asked for focus on MIDI activity
    };
    struct FocusLayout
    {
        QList<HxWindowPlacement> placements;
        QList<int> mainWindows; // in the order they took the main slot
        int cycleIndex = 0;
    };

    // The factor that fits current into target keeping its aspect ratio; 1
    // for an empty size.
    static double fitFactor(const QSizeF& current, const QSizeF& target);

    // One row of equal cells, the windows side by side from the left edge.
    static QList<HxWindowPlacement> row(const QRectF& visible, const QList<QSizeF>& sizes);

    // One large window below one or two small ones; with any other number of
    // windows nothing moves and the cycle index stays.
    static FocusLayout focus(const QRectF& visible, const QList<FocusWindow>& windows,
                             int cycleIndex);

    // The current window fits the visible rect, every other one 80 % of it,
    // all centred on centre.
    static QList<HxWindowPlacement> maximise(const QRectF& visible, const QPointF& centre,
                                             const QList<QSizeF>& sizes, int current);

private:
    static HxWindowPlacement centredInSlot(int window, const QSizeF& size, const QRectF& slot);
};
