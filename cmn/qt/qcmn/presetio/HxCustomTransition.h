#pragma once

#include <QAbstractTransition>
#include <QEvent>
#include <QList>

class QState;

/// A transition taken by events of the listed types. Only the transfer state
/// machine uses it, and nothing in the program starts that.
class HxCustomTransition : public QAbstractTransition
{
    Q_OBJECT
public:
    HxCustomTransition(QEvent::Type type, QState* source);
    ~HxCustomTransition() override;

protected:
    bool eventTest(QEvent* event) override;
    void onTransition(QEvent* event) override;

private:
    QList<QEvent::Type> m_types;
};
