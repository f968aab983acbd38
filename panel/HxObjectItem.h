#pragma once

#include <QGraphicsObject>
#include <QString>

// The scale of the whole front panel; one value for the program that nothing
// changes. Positions and frame heights given to the items are multiplied by it.
constexpr double globalUiScale = 1.0;

// Base of the front-panel items: a graphics object whose control name is kept
// in item data 2, and whose position and opacity are animatable properties.
class HxObjectItem : public QGraphicsObject
{
    Q_OBJECT
    Q_PROPERTY(QString controlName READ controlName WRITE setControlName NOTIFY controlNameChanged)
    Q_PROPERTY(QPointF pos READ pos WRITE setPos NOTIFY posChanged)
    Q_PROPERTY(qreal opacity READ opacity WRITE setOpacity NOTIFY opacityChanged)

public:
    explicit HxObjectItem(QGraphicsItem* parent = nullptr);

    QString controlName() const;

public slots:
    void setControlName(const QString& name);
    // Places the item at pos times the panel scale.
    void setPos(const QPointF& pos);
    void setOpacity(qreal opacity);

signals:
    void controlNameChanged();
    void posChanged();

protected:
    QString m_name;
};
