/*
 * Holds a boolean that one slot sets and the other inverts.
 */
#include "diagnostics/HxConBool.h"

HxConBool::HxConBool(bool value, QObject* parent) : QObject(parent), m_value(value) {}

void HxConBool::enabled(bool e)
{
    m_value = e;
}

void HxConBool::toggle()
{
    m_value = !m_value;
}
