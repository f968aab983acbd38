/*
 * Turns each step of the connection check's notice into text and opacity on a text view that is
 * made only when first needed.
 */
#include "app/HxConCheckWindow.h"

#include <QWidget>

HxConCheckWindow::HxConCheckWindow(QWidget* owner) : m_check(owner)
{
    // The check is also the connection's context and, as the last member declared, is destroyed
    // first, so no notice can reach a view that is already gone.
    QObject::connect(&m_check, &HxConCheck::noticeChanged, &m_check,
                     [this](const QString& html, double opacity) {
                         HxHtmlView& view = ensureView();
                         view.setText(html);
                         view.setWindowOpacity(opacity);
                         view.repaint();
                     });
}

HxConCheckWindow::~HxConCheckWindow() = default;

const HxHtmlView& HxConCheckWindow::view() const
{
    return ensureView();
}

HxHtmlView& HxConCheckWindow::ensureView() const
{
    if (!m_view) {
        m_view = std::make_unique<HxHtmlView>();
        m_view->hide();
        m_view->setStyleSheet(QStringLiteral("background-color:#E1F5FE;color:#FFF176"));
        m_view->setAttribute(Qt::WA_TranslucentBackground);
        m_view->setWindowFlags(Qt::SplashScreen);
    }
    return *m_view;
}
