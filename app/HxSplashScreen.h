#pragma once

#include <QColor>
#include <QSplashScreen>
#include <QString>

/// The start-up picture over the main window, carrying the progress messages
/// within its margins until it fades away.
class HxSplashScreen : public QSplashScreen
{
    Q_OBJECT

public:
    HxSplashScreen(QWidget* parent, const QPixmap& pixmap);

    void showMessage(const QString& text, int alignment, const QColor& colour);
    const QString& message() const { return m_message; }
    int horizontalMargin() const { return m_hMargin; }
    int verticalMargin() const { return m_vMargin; }

    /// Fades \a widget's window opacity to 0 over \a ms, then hides it.
    static void fadeOut(QWidget* widget, int ms);
    /// Shrinks the splash's picture to fit the window when it is larger,
    /// scales the margins with it and centres the splash on the window.
    static void fitToWindow(HxSplashScreen* splash, QWidget* window);

protected:
    void drawContents(QPainter* painter) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QString m_message;
    int m_alignment = 0;
    QColor m_colour;
    int m_hMargin = 83;
    int m_vMargin = 112;
};
