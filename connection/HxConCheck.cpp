#include "connection/HxConCheck.h"

#include "midilib/HxLogCategories.h"

#include <QTimeLine>

HxConCheck::HxConCheck(QObject* owner, QObject* parent)
    : QObject(parent), m_owner(owner), m_fade(new QTimeLine(0, this))
{
    connect(m_fade, &QTimeLine::valueChanged, this, &HxConCheck::fadeStep);
}

void HxConCheck::fadeStep()
{
    // A time line without frames is faded out at once, not divided by zero.
    const int end = m_fade->endFrame();
    const double fraction = end > 0 ? double(m_fade->currentFrame()) / end : 1.0;
    qCDebug(hxlib_dbg) << fraction;
    emit noticeChanged(m_text + QStringLiteral("<br><br><br><center><H1>") +
                           QString::number(fraction, 'g', 6) + QStringLiteral("</H1></center>"),
                       1.0 - fraction);
}
