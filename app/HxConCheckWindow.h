#pragma once

#include "app/HxHtmlView.h"
#include "connection/HxConCheck.h"

#include <memory>

class QWidget;

/// The connection check's notice as a window over the screen: a hidden,
/// translucent splash-screen text view that shows each fade step. Never
/// shown, since nothing in the program starts the check; the view is built
/// at its first use.
class HxConCheckWindow
{
public:
    explicit HxConCheckWindow(QWidget* owner);
    ~HxConCheckWindow();

    QObject* owner() const { return m_check.owner(); }
    const HxConCheck& check() const { return m_check; }
    const HxHtmlView& view() const;

private:
    HxHtmlView& ensureView() const;

    mutable std::unique_ptr<HxHtmlView> m_view;
    HxConCheck m_check;
};
