#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>

class HxDeviceConnection;
class HxImgLabel;
class HxLed;
class QAction;
class QLabel;
class QToolBar;
class QVBoxLayout;

/// An editor's status panel: the pedal's picture and data, the MIDI IN and
/// OUT lamps, a status line and the display-mode selector.
class HxStatPanel : public QWidget
{
    Q_OBJECT

public:
    explicit HxStatPanel(QWidget* parent = nullptr);

    /// "v1.05" from 105; "????" below three digits.
    static QString firmwareText(int firmwareNumber);

    /// Makes the widgets for the connection's pedal; they belong to whatever
    /// the returned layout is installed in. Called once.
    QVBoxLayout* build(const HxDeviceConnection& connection);

    /// Lights the lamp; it goes dark 90 ms after the last flash.
    void flashMidiIn();
    void flashMidiOut();
    /// Shows text on the status line for ms, then the placeholder.
    void showStatus(const QString& text, int ms);

    HxImgLabel* deviceImage() const { return m_deviceImage; }
    HxLed* midiInLamp() const { return m_midiInLamp; }
    HxLed* midiOutLamp() const { return m_midiOutLamp; }
    QLabel* statusLabel() const { return m_statusLabel; }
    QToolBar* displayModeBar() const { return m_displayModeBar; }
    bool bpmMode() const { return m_bpmMode; }

signals:
    void devImageClicked(int userInt = 0);
    /// 1 BPM, 2 the product's time unit, 3 the preset name; on a user's choice only.
    void goToBPMMode(int mode);

public slots:
    void setTimeSecMode();
    /// Nothing on a pedal without a BPM choice.
    void setTimeBPMMode();
    void setNameMode(bool nm, bool bpmMode);

protected slots:
    void imgClicked(int userInt);

private:
    QLabel* makeValueLabel(const QString& format, const QString& value);
    QWidget* makeDisplayModeFrame(int productCode);
    QWidget* makeStatusFrame();
    void makeLamps();
    void makeDeviceImage(const HxDeviceConnection& connection);

    QTimer m_midiOutTimer;
    QTimer m_midiInTimer;
    QTimer m_statusTimer;
    bool m_bpmMode = false;
    QFont m_font;
    HxImgLabel* m_deviceImage = nullptr;
    HxLed* m_midiOutLamp = nullptr;
    HxLed* m_midiInLamp = nullptr;
    QLabel* m_fwLabel = nullptr;
    QLabel* m_esnLabel = nullptr;
    QLabel* m_midiInLabel = nullptr;
    QLabel* m_midiOutLabel = nullptr;
    QLabel* m_midiChLabel = nullptr;
    QLabel* m_statusLabel = nullptr;
    QToolBar* m_displayModeBar = nullptr;
    QAction* m_bpmAction = nullptr;
    QAction* m_unitAction = nullptr;
    QAction* m_nameAction = nullptr;
};
