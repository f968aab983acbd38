#pragma once

#include "app/HxHtmlView.h"
#include "connection/HxConCheck.h"

class QWidget;

/// The connection check's notice as a window over the screen: a hidden,
/// translucent splash-screen text view that shows each fade step.
class HxConCheckWindow
{
public:
    explicit HxConCheckWindow(QWidget* owner);

    QObject* owner() const { return m_check.owner(); }
    const HxConCheck& check() const { return m_check; }
    const HxHtmlView& view() const { return m_view; }

private:
    HxHtmlView m_view;
    HxConCheck m_check;
};
