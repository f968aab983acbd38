#pragma once

#include <QColor>
#include <QLabel>
#include <QString>

class QTimer;

/// The main window's fading overlay: a short text in a rounded translucent
/// box near the lower right corner, held for a while and then faded out, on
/// a 25 ms tick.
class HUD : public QLabel
{
    Q_OBJECT

public:
    static constexpr int tickMs = 25;

    explicit HUD(QWidget* parent);

    /// Ticks of the 25 ms timer that \a ms lasts (800 ms: 33, under 24 ms: 0).
    static int ticksOf(int ms);

    void showMessage(const QString& text, int holdMs, int fadeMs);
    /// As showMessage, only while optional messages are on (they start off)
    /// and without hiding the running message first.
    void showMessageIfEnabled(const QString& text, int holdMs, int fadeMs);
    /// Places the box near the parent's lower right corner; -1: its own width.
    void reposition(int width);

    const QString& message() const { return m_message; }
    /// The text and frame alpha of the latest tick, 0..255.
    int textAlpha() const { return m_textAlpha; }

public slots:
    /// One tick: hold, fade, or end the message; draws the box.
    void updateTransparency();

private:
    void stopMessage();
    void startMessage(const QString& text, int holdMs, int fadeMs);
    QFont fittingFont(int* textWidth) const;
    void drawBox(int width, int height, int textAlpha, int boxAlpha, const QFont& font);

    bool m_optionalMessagesOn = false;
    bool m_messagesOn = true;
    int m_fadeTick = 0;
    int m_holdTicksLeft = 800;
    int m_holdTicks = 800;
    int m_fadeTicks = 400;
    int m_lastWidth = 0;
    int m_textAlpha = 0;
    QTimer* m_timer = nullptr;
    QString m_message;
    QColor m_background = QColor(0, 0, 0, 80);
};
