/*
 * Adds a line to one shared string list, set by installStateLog(), whenever a state is entered or
 * left, naming the state by its path through the enclosing states.
 */
#include "cmn/qt/qcmn/presetio/HxState.h"

namespace {

QStringList* stateLog = nullptr;

} // namespace

HxState::HxState(const QString& name, QState* parent) : QState(parent), m_name(name) {}

void HxState::installStateLog(QStringList* log)
{
    stateLog = log;
}

QString HxState::path() const
{
    QString p = m_name;
    for (QState* s = parentState(); s; s = s->parentState()) {
        // Enclosing states that are not HxState, such as the QStateMachine itself, are skipped and
        // add nothing to the path.
        if (auto* named = qobject_cast<HxState*>(s)) {
            p = named->name() + QStringLiteral("->") + p;
        }
    }
    return p;
}

void HxState::setName(QString name)
{
    m_name = name;
}

void HxState::setPrefix(QString prefix)
{
    m_prefix = prefix;
}

void HxState::onEntry(QEvent* event)
{
    QState::onEntry(event);
    writeLog(" Enter: ");
}

void HxState::onExit(QEvent* event)
{
    QState::onExit(event);
    writeLog(" Leave: ");
}

void HxState::writeLog(const char* what) const
{
    if (stateLog) {
        stateLog->append(m_prefix + QLatin1String(what) + path());
    }
}
