#pragma once

#include "devices/HxDeviceConnection.h"
#include "midilib/HxMidiData.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QTimeLine;

/// A large notice that fades out: its text and each fade step's look. The
/// window that shows it belongs to the shell (HxConCheckWindow). Never
/// started: the main window keeps one, but nothing in the program sets its
/// text, starts its fade or emits its signals, so it stays hidden; it is
/// built and tested only.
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
