#pragma once

#include "devices/HxDeviceConnection.h"
#include "midilib/HxMidiData.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QTimeLine;

/// A large notice that fades out: its text and each fade step's look. The
/// window that shows it belongs to the shell (HxConCheckWindow). The main
/// window keeps one; nothing in the program starts its fade, so it stays hidden.
class HxConCheck : public QObject
{
    Q_OBJECT
public:
    /// owner: the main window, kept and not used.
    explicit HxConCheck(QObject* owner, QObject* parent = nullptr);

    QObject* owner() const { return m_owner; }

signals:
    void midiIn(HxMidiData md);
    void scanDone(QList<HxDeviceConnection> conList);
    /// Each fade step: the notice as rich text, and the opacity to show it at.
    void noticeChanged(const QString& html, double opacity);

private slots:
    void fadeStep();

private:
    QPointer<QObject> m_owner;
    QString m_text;
    QTimeLine* m_fade;
};
