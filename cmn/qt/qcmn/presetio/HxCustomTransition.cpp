/*
 * Provides a state-machine transition that accepts an event when its type is in a list, started
 * with one type, and runs no action when taken.
 */
#include "cmn/qt/qcmn/presetio/HxCustomTransition.h"

#include <QState>

HxCustomTransition::HxCustomTransition(QEvent::Type type, QState* source)
    : QAbstractTransition(source), m_types{type}
{}

HxCustomTransition::~HxCustomTransition() = default;

bool HxCustomTransition::eventTest(QEvent* event)
{
    return event && m_types.contains(event->type());
}

void HxCustomTransition::onTransition(QEvent*) {}
