#pragma once

#include "panel/HxImageEntry.h"

#include <QObject>
#include <QThreadPool>
#include <QVector>

// Decodes the artwork a pedal's window is about to show, several images at
// once off the GUI thread, while the window is being built; the panel's
// controls then take the decoded images from the loader when first drawn
// (loadCachedPixmap). Nothing is decoded before a window asks, and artwork a
// window keeps hidden (deep-edit, extended panel) waits for its first use;
// the loader's threads then make the compressed bands of a large strip the
// GUI thread decoded itself (setBandingPool).
class HxBackgroundAssertLoader : public QObject
{
    Q_OBJECT

public:
    explicit HxBackgroundAssertLoader(QObject* parent = nullptr);
    // Gives up what no thread has begun and waits for the rest, so the
    // artwork file can go after it.
    ~HxBackgroundAssertLoader() override;

    void preload(const QVector<HxImageEntry*>& entries);
    // Until every decode begun has ended, or ms have passed.
    bool waitForDone(int ms = -1);

private:
    QThreadPool m_pool;
};
