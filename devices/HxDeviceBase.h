#pragma once

#include "devices/HxDeviceConnection.h"
#include "devices/ParamDesc.h"
#include "midilib/HxMidiData.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class HxFam12GlobalParams;
class HxIFrontPanel;
class QMimeData;

/// The live model of one pedal. Its one owner is the editor's shared pointer:
/// it takes no Qt parent, so nothing else ever deletes it.
class HxDeviceBase : public QObject
{
    Q_OBJECT

public:
    explicit HxDeviceBase(const HxDeviceConnection& connection);
    ~HxDeviceBase() override;

    void setParent(QObject*) = delete;

    const HxDeviceConnection& connection() const { return m_connection; }

    /// Not owned; the model forgets a panel that is destroyed before it.
    void attachFrontPanel(HxIFrontPanel* panel);
    HxIFrontPanel* frontPanel() const;
    /// Not owned. Its time-mode changes reach on_GlobalTimeModeChange.
    void attachGlobalParams(HxFam12GlobalParams* params);
    HxFam12GlobalParams* globalParams() const;

    virtual void powerOnReset() = 0;
    virtual void onDeferredSetup();
    /// Whether the preset was taken; a refused one leaves the edit buffer as it was.
    virtual bool loadPreset(HxMidiData preset) = 0;
    virtual void setPresetModified(bool modified);
    virtual HxMidiData editBuffer() = 0;
    virtual double fixedRatio() const = 0;
    virtual QList<const ParamDesc*> effectParams(int type) const = 0;
    virtual bool hasFeature(int n) const;
    virtual void setGlobalParam(int index, int value) = 0;
    virtual void setDisplayMode(int nameMode, int tempo) = 0;
    virtual int presetNumber() const;
    virtual void midiIn(HxMidiData md) = 0;
    virtual void initUi() = 0;
    virtual void presetGuiUpdated() = 0;
    virtual int heightForWidth(int w) const;

signals:
    void midiOut(HxMidiData md);
    void editBufferChanged(bool changed);
    void firmwareDrop(HxMidiData fw);
    void programChange(int row, int col, int presetnum);
    void presetListDrop(const QMimeData* data);
    void uiMsg(int idx, int val);
    void savePresetInTable(QString undoNote, HxMidiData pdata);
    void sendEditbuffer();
    void setNameDisplayMode(bool nameMode);

public slots:
    virtual void on_reportDirty(bool isDirty);

protected:
    /// Called after a global-parameter object was attached.
    virtual void globalParamsAttached();

private:
    HxDeviceConnection m_connection;
    QPointer<HxIFrontPanel> m_panel;
    QPointer<HxFam12GlobalParams> m_globals;
};
