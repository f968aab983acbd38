#pragma once

#include "cmn/qt/qcmn/HxPresetStream.h"
#include "midilib/HxMidiData.h"

#include <QByteArray>
#include <QDataStream>
#include <QList>
#include <QMimeData>
#include <QPair>
#include <QPoint>
#include <QTest>
#include <QWindow>

#include <memory>

// A preset stream of (preset, cell) pairs, as another table or program sends it.
inline QByteArray presetStream(const QList<QPair<HxMidiData, QPoint>>& pairs)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    for (const auto& pair : pairs) {
        HxPresetStream::write(out, pair.first, pair.second);
    }
    return bytes;
}

inline std::unique_ptr<QMimeData> mimeWith(const QString& format, const QByteArray& bytes)
{
    auto mime = std::make_unique<QMimeData>();
    mime->setData(format, bytes);
    return mime;
}

// Holds a modifier key down for the whole application, as the user would
// while dropping, and lets it go again.
class HeldModifier
{
public:
    HeldModifier(QWindow* window, Qt::Key key, Qt::KeyboardModifier modifier)
        : m_window(window), m_key(key)
    {
        QTest::keyPress(m_window, m_key, modifier);
    }
    ~HeldModifier() { QTest::keyRelease(m_window, m_key, Qt::NoModifier); }
    HeldModifier(const HeldModifier&) = delete;
    HeldModifier& operator=(const HeldModifier&) = delete;

private:
    QWindow* m_window;
    Qt::Key m_key;
};
