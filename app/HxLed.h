#pragma once

#include <QBrush>
#include <QLabel>

/// A small round lamp, drawn lit or dim over what lies beneath.
class HxLed : public QLabel
{
    Q_OBJECT

public:
    HxLed(int diameter, const QBrush& brush);

    bool isLit() const { return m_lit; }
    /// Stores the state and repaints at once.
    void setLit(bool lit);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_lit = false;
    int m_diameter;
    QBrush m_brush;
};
