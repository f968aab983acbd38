/*
 * Swaps named images in one label. m_current holds the chosen image, while the label's pixmap may
 * be a shrunk variant of it: a pressed look is undone by setting m_current again, a drag look by
 * scaling back to m_rememberedSize. Selecting an image directly cancels a running fade or flash. A
 * cross-fade keeps the outgoing image in m_previous and lets an animation drive pulseOp, whose
 * setter repaints at each step. The mouse and drag handlers build on these and report clicks and
 * dropped paths as signals.
 */
#include "app/HxImgLabel.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QUrl>

namespace {

const QString normalName = QStringLiteral("normal");
const QString checkedName = QStringLiteral("checked");
const QString hoverName = QStringLiteral("hover");
const QString fileNameFormat = QStringLiteral("application/x-qt-windows-mime;value=\"FileName\"");

// One phase for every blinking label of the program.
bool blinkPhase = false;

} // namespace

HxImgLabel::HxImgLabel(QWidget* parent)
    : QLabel(parent), m_fade(new QPropertyAnimation(this, "pulseOp", this))
{
    // Without tracking, move events, and so mouseMoved, would come only while a button is held.
    setMouseTracking(true);
    m_blinkTimer.setInterval(400);
    connect(&m_blinkTimer, &QTimer::timeout, this, &HxImgLabel::blinkStep);
    connect(&m_flashTimer, &QTimer::timeout, this, [this] {
        // The timer repeats by default, so it is stopped by hand to make the return to "normal"
        // happen once.
        m_flashTimer.stop();
        crossFade(normalName, 100);
    });
}

void HxImgLabel::addImage(const QString& name, const QPixmap& image)
{
    m_images.insert(name, image);
}

QPixmap HxImgLabel::image(const QString& name)
{
    if (!name.isEmpty() && m_images.contains(name)) {
        return m_images.value(name);
    }
    // The derived look is a copy of "normal" under a dark, half-transparent rectangle that leaves
    // a 4 pixel rim. It is stored, so it is painted once; a "checked" image added later replaces
    // it.
    if (name == checkedName && m_images.contains(normalName)) {
        QPixmap checked = m_images.value(normalName);
        QPainter painter(&checked);
        painter.fillRect(checked.rect().adjusted(4, 4, -4, -4), QColor(5, 5, 5, 160));
        painter.end();
        m_images.insert(checkedName, checked);
        return checked;
    }
    QPixmap missing(size());
    missing.fill(Qt::transparent);
    QPainter painter(&missing);
    painter.drawText(missing.rect(), Qt::TextWordWrap, name + QStringLiteral(" image missing"));
    return missing;
}

bool HxImgLabel::isFading() const
{
    return m_fade->state() == QAbstractAnimation::Running;
}

void HxImgLabel::setPulseOp(double opacity)
{
    m_pulseOp = opacity;
    repaint();
    emit pulseOpChanged();
}

void HxImgLabel::blink(const QString& a, const QString& b)
{
    m_blinkA = a;
    m_blinkB = b;
    m_blinkTimer.start();
}

// The phase is flipped after the image is chosen, so the interval belongs to the image just shown.
// With the phase false, b is shown, the phase becomes true and b stays for 400 ms; the next step
// shows a for 100 ms.
void HxImgLabel::blinkStep()
{
    selectImage(blinkPhase ? m_blinkA : m_blinkB);
    blinkPhase = !blinkPhase;
    m_blinkTimer.setInterval(blinkPhase ? 400 : 100);
    repaint();
}

// The timer must start after crossFade, which stops it. With the default of 15, the fade in takes
// 7 ms and the timer starts the way back at 15 ms.
void HxImgLabel::flash(const QString& imgTag, int duration)
{
    stopFadeAndFlash();
    crossFade(imgTag, duration / 2);
    m_flashTimer.start(duration);
}

void HxImgLabel::selectImage(const QString& imgTag)
{
    // A flash still pending would otherwise put "normal" over the image chosen here.
    stopFadeAndFlash();
    m_current = image(imgTag);
    setPixmap(m_current);
    m_stateName = imgTag;
}

void HxImgLabel::setChecked(bool c)
{
    m_checked = c;
    selectImage(c ? checkedName : normalName);
    repaint();
}

void HxImgLabel::stopFadeAndFlash()
{
    m_fade->stop();
    m_flashTimer.stop();
}

void HxImgLabel::crossFade(const QString& name, int ms)
{
    m_fade->stop();
    if (m_flashTimer.isActive()) {
        m_flashTimer.stop();
    }
    // The outgoing image has to be kept before m_current is replaced, since paintEvent draws both
    // during the fade.
    m_previous = m_current;
    m_current = image(name);
    setPixmap(m_current);
    m_stateName = name;
    m_fade->setStartValue(0.8);
    m_fade->setEndValue(0.0);
    m_fade->setDuration(ms);
    m_fade->setLoopCount(1);
    m_fade->setEasingCurve(QEasingCurve::InQuad);
    m_fade->start();
}

void HxImgLabel::paintEvent(QPaintEvent* event)
{
    if (!isFading()) {
        QLabel::paintEvent(event);
        return;
    }
    // The outgoing image fades out over the new one.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawPixmap(event->rect(), m_current);
    painter.setOpacity(m_pulseOp);
    painter.drawPixmap(event->rect().adjusted(10, 10, -10, -10), m_previous);
}

// Draws the image 2 pixels smaller on each side into a pixmap of unchanged size, so an 80 by 40
// image appears as 76 by 36 and the layout does not move. m_current stays untouched for the
// release to restore. A pixmap set directly on the label is first adopted as "normal"; with no
// picture at all nothing happens.
void HxImgLabel::showPressedLook()
{
    if (m_current.isNull()) {
        if (!m_images.contains(normalName) && !pixmap(Qt::ReturnByValue).isNull()) {
            m_images.insert(normalName, pixmap(Qt::ReturnByValue));
        }
        if (m_images.contains(normalName)) {
            m_current = image(normalName);
        }
    }
    if (m_current.isNull()) {
        return;
    }
    m_rememberedSize = m_current.size();
    QPixmap pressed(m_rememberedSize);
    pressed.fill(Qt::transparent);
    QPainter painter(&pressed);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(pressed.rect().adjusted(2, 2, -2, -2), m_current);
    painter.end();
    setPixmap(pressed);
}

void HxImgLabel::mousePressEvent(QMouseEvent*)
{
    m_pressed = true;
    if (!isFading()) {
        showPressedLook();
    }
}

void HxImgLabel::mouseMoveEvent(QMouseEvent* event)
{
    if (m_pressed) {
        // Dragging out of the label lifts the pressed look, and coming back in restores it.
        if (!rect().contains(event->pos())) {
            setPixmap(m_current);
        } else if (!isFading()) {
            showPressedLook();
        }
    }
    emit mouseMoved(event);
}

void HxImgLabel::mouseReleaseEvent(QMouseEvent* event)
{
    m_pressed = false;
    if (m_supportCheckedMode) {
        m_checked = !m_checked;
        selectImage(m_checked ? checkedName : normalName);
    } else {
        setPixmap(m_current);
    }
    // A release outside the label is not a click, so a press can be called off by moving away.
    if (rect().contains(event->pos())) {
        emit clicked(m_userInt);
    }
}

void HxImgLabel::enterEvent(QEvent*)
{
    // Override cursors form a stack for the whole application. The flag makes sure that one push
    // here is matched by one pop in leaveEvent.
    if (!m_overrideCursorSet) {
        QApplication::setOverrideCursor(Qt::PointingHandCursor);
        m_overrideCursorSet = true;
    }
    if (!m_supportCheckedMode && m_images.contains(hoverName)) {
        m_saved = m_current;
        selectImage(hoverName);
    }
    repaint();
    emit on_enter();
}

void HxImgLabel::leaveEvent(QEvent*)
{
    // Only the cursor this label set is taken back.
    if (m_overrideCursorSet) {
        QApplication::restoreOverrideCursor();
        m_overrideCursorSet = false;
    }
    if (!m_supportCheckedMode && m_images.contains(hoverName)) {
        m_current = m_saved;
        setPixmap(m_current);
    }
    repaint();
    emit on_leave();
}

void HxImgLabel::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls()) {
        const QPixmap shown = pixmap(Qt::ReturnByValue);
        m_rememberedSize = shown.size();
        if (!shown.isNull()) {
            // The picture shrinks by one pixel each way as a sign that the drop is accepted: 100
            // by 100 becomes 99 by 99 until showRememberedSize scales it back.
            setPixmap(shown.scaled(shown.size() - QSize(1, 1)));
        }
        event->acceptProposedAction();
    } else if (event->mimeData()->hasFormat(fileNameFormat)) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void HxImgLabel::dragMoveEvent(QDragMoveEvent* event)
{
    event->acceptProposedAction();
}

void HxImgLabel::dragLeaveEvent(QDragLeaveEvent* event)
{
    showRememberedSize();
    event->accept();
}

void HxImgLabel::dropEvent(QDropEvent* event)
{
    const QMimeData* data = event->mimeData();
    const bool copyOrMove =
        event->dropAction() == Qt::CopyAction || event->dropAction() == Qt::MoveAction;
    // URLs are taken with any drop action, the file name format just with copy or move.
    if (!data->hasUrls() && !(data->hasFormat(fileNameFormat) && copyOrMove)) {
        event->ignore();
        return;
    }
    showRememberedSize();
    // The dropped text is read as a URL. Text that is not a file URL yields an empty path, which
    // is emitted too, so receivers must expect one.
    const QString path =
        QUrl(QString::fromLatin1(data->text().toLatin1()), QUrl::TolerantMode).toLocalFile();
    event->acceptProposedAction();
    emit fileDropped(path);
}

void HxImgLabel::showRememberedSize()
{
    // Before any drag or press there is no size to go back to: nothing shrank.
    const QPixmap shown = pixmap(Qt::ReturnByValue);
    if (m_rememberedSize.isValid() && !shown.isNull()) {
        setPixmap(shown.scaled(m_rememberedSize));
    }
}
