/*
 * Suggests 1024 by 1024 to layouts, which may still resize it.
 */
#include "app/HxHtmlView.h"

HxHtmlView::HxHtmlView(QWidget* parent) : QTextBrowser(parent) {}

QSize HxHtmlView::sizeHint() const
{
    return QSize(1024, 1024);
}
