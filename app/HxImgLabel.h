#pragma once

#include <QLabel>
#include <QMap>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QTimer>

class QPropertyAnimation;

/// A label showing one of several named images, with hover, pressed and
/// checked looks, a cross-fade between images, a flash, a blink and file drops.
/// "normal", "checked" and "hover" carry meaning to the label itself.
class HxImgLabel : public QLabel
{
    Q_OBJECT
    Q_PROPERTY(double pulseOp READ pulseOp WRITE setPulseOp NOTIFY pulseOpChanged)

public:
    explicit HxImgLabel(QWidget* parent = nullptr);

    /// Stores the image under the name; what is shown does not change.
    void addImage(const QString& name, const QPixmap& image);
    /// The named image; "checked" is made from "normal" when absent; any other
    /// missing name gives a picture saying so.
    QPixmap image(const QString& name);
    bool hasImage(const QString& name) const { return m_images.contains(name); }

    const QString& stateName() const { return m_stateName; }
    bool isChecked() const { return m_checked; }
    bool isFading() const;

    double pulseOp() const { return m_pulseOp; }
    void setPulseOp(double opacity);

signals:
    void clicked(int userInt = 0);
    void fileDropped(QString path);
    void mouseMoved(QMouseEvent* mv = nullptr);
    void on_leave();
    void on_enter();
    void pulseOpChanged();

public slots:
    /// Alternates the two images for the rest of the label's life: b for
    /// 400 ms, a for 100 ms.
    void blink(const QString& a, const QString& b);
    /// Fades to imgTag in half the duration, then back to "normal" in 100 ms.
    void flash(const QString& imgTag, int duration = 15);
    void selectImage(const QString& imgTag);
    bool getSupportCheckedMode() const { return m_supportCheckedMode; }
    void setSupportCheckedMode(bool val) { m_supportCheckedMode = val; }
    void setChecked(bool c);
    int getUserInt() const { return m_userInt; }
    void setUserInt(int val) { m_userInt = val; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void stopFadeAndFlash();
    void crossFade(const QString& name, int ms);
    void showPressedLook();
    void blinkStep();
    void showRememberedSize();

    QMap<QString, QPixmap> m_images;
    QPixmap m_current;
    QPixmap m_previous;
    QPixmap m_saved;
    QString m_stateName;
    bool m_pressed = false;
    bool m_checked = false;
    bool m_supportCheckedMode = false;
    bool m_overrideCursorSet = false;
    int m_userInt = 0;
    QSize m_rememberedSize;
    QString m_blinkA;
    QString m_blinkB;
    QTimer m_blinkTimer;
    QTimer m_flashTimer;
    QPropertyAnimation* m_fade = nullptr;
    double m_pulseOp = 0.5;
};
