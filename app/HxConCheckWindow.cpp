#include "app/HxConCheckWindow.h"

#include <QWidget>

HxConCheckWindow::HxConCheckWindow(QWidget* owner) : m_check(owner)
{
    m_view.hide();
    m_view.setStyleSheet(QStringLiteral("background-color:#E1F5FE;color:#FFF176"));
    m_view.setAttribute(Qt::WA_TranslucentBackground);
    m_view.setWindowFlags(Qt::SplashScreen);
    QObject::connect(&m_check, &HxConCheck::noticeChanged, &m_view,
                     [this](const QString& html, double opacity) {
                         m_view.setText(html);
                         m_view.setWindowOpacity(opacity);
                         m_view.repaint();
                     });
}
