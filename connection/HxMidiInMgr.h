#pragma once

#include "midilib/HxMidiData.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>

#include <memory>
#include <vector>

class HxMidiIn;

/// Port index -> name of the inputs a scan opened.
using HxPortNames_t = QMap<int, QString>;

/// Every MIDI input a port scan listens on, opened and closed on a thread of
/// their own. Each opened input tags its messages with its index + 1, so the
/// scan knows which port a reply came in on.
class HxMidiInMgr : public QObject
{
    Q_OBJECT

public:
    explicit HxMidiInMgr(QObject* parent = nullptr);
    ~HxMidiInMgr() override;

    /// The input a message of this manager came in on; -1 for one it did not tag.
    static int portOfMessage(const HxMidiData& md);

public slots:
    /// Opens every input that is not excluded. False only when inputs are already open.
    bool open();
    void close();
    bool isOpen(int portNum) const;
    HxPortNames_t openedPorts() const;

    void setExclusionList(QSet<int> el);
    void setNameExclusionList(QSet<QString> el);
    void addExclustion(int portNumber);
    /// An exact port name, not a pattern.
    void addExclustion(QString pattern);
    void removeExclustion(int portNumber);
    void removeExclustion(QString portnamepat);

signals:
    void dataIn(HxMidiData md);

private slots:
    void midiDataIn(HxMidiData md);

private:
    QSet<int> m_excludedNumbers;
    QSet<QString> m_excludedNames;
    std::vector<std::unique_ptr<HxMidiIn>> m_inputs;
    QList<int> m_portNumbers;
};

Q_DECLARE_METATYPE(HxPortNames_t)
