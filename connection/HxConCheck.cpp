#include "connection/HxConCheck.h"

#include "midilib/HxLogCategories.h"

#include <QTimeLine>

HxConCheck::HxConCheck(QWidget* owner, QObject* parent)
    : QObject(parent), m_owner(owner), m_fade(new QTimeLine(0, this))
{
    m_view.hide();
    m_view.setStyleSheet(QStringLiteral("background-color:#E1F5FE;color:#FFF176"));
    m_view.setAttribute(Qt::WA_TranslucentBackground);
    m_view.setWindowFlags(Qt::SplashScreen);
    connect(m_fade, &QTimeLine::valueChanged, this, &HxConCheck::fadeStep);
}

void HxConCheck::fadeStep()
{
    // A time line without frames is faded out at once, not divided by zero.
    const int end = m_fade->endFrame();
    const double fraction = end > 0 ? double(m_fade->currentFrame()) / end : 1.0;
    qCDebug(hxlib_dbg) << fraction;
    m_view.setText(m_text + QStringLiteral("<br><br><br><center><H1>") +
                   QString::number(fraction, 'g', 6) + QStringLiteral("</H1></center>"));
    m_view.setWindowOpacity(1.0 - fraction);
    m_view.repaint();
}
