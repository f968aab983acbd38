#pragma once

#include <QTextBrowser>

/// A rich-text window for notices; it asks for a large size.
class HxHtmlView : public QTextBrowser
{
    Q_OBJECT
public:
    explicit HxHtmlView(QWidget* parent = nullptr);

    QSize sizeHint() const override;
};
