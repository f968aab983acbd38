#pragma once

#include "connection/HxHtmlView.h"
#include "devices/HxDeviceConnection.h"
#include "midilib/HxMidiData.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QTimeLine;

/// A large notice over the screen that fades out. The main window keeps one;
/// nothing in the program shows it or starts its fade, so it stays hidden.
class HxConCheck : public QObject
{
    Q_OBJECT
public:
    HxConCheck(QWidget* owner, QObject* parent = nullptr);

    QWidget* owner() const { return m_owner; }
    const HxHtmlView& view() const { return m_view; }

signals:
    void midiIn(HxMidiData md);
    void scanDone(QList<HxDeviceConnection> conList);

private slots:
    void fadeStep();

private:
    HxHtmlView m_view;
    QPointer<QWidget> m_owner;
    QString m_text;
    QTimeLine* m_fade;
};
