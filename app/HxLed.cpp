/*
 * Paints the lamp in two layers: a dim circle at every repaint and, when lit, a black-rimmed
 * picture over it. The constructor makes that picture once and sets it as the label's pixmap,
 * which also gives the size hint.
 */
#include "app/HxLed.h"

#include <QPainter>

HxLed::HxLed(int diameter, const QBrush& brush) : m_diameter(diameter), m_brush(brush)
{
    QPixmap litPicture(diameter, diameter);
    litPicture.fill(Qt::transparent);
    QPainter painter(&litPicture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(brush);
    painter.setPen(Qt::black);
    painter.drawEllipse(0, 0, diameter, diameter);
    painter.end();
    setPixmap(litPicture);
    setAttribute(Qt::WA_TranslucentBackground);
}

void HxLed::setLit(bool lit)
{
    m_lit = lit;
    repaint();
}

QSize HxLed::sizeHint() const
{
    return pixmap(Qt::ReturnByValue).size();
}

void HxLed::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBackgroundMode(Qt::TransparentMode);
    // Darken keeps the darker value per colour channel, so the unlit lamp tints what it covers
    // without brightening it.
    painter.setCompositionMode(QPainter::CompositionMode_Darken);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_brush);
    painter.drawEllipse(0, 0, m_diameter, m_diameter);
    if (m_lit) {
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.drawPixmap(0, 0, pixmap(Qt::ReturnByValue));
    }
}
