/*
 * Smooths readings, keeping state between calls: after a reset with k = 2, inputs 7, 7 return 0,
 * then 2.
 */
#include "midilib/HxLowPass.h"

void HxLowPass::setCutoff(double k)
{
    m_coefficient = k / (k + 5.0);
    m_output = 0.0;
    m_lastInput = 0.0;
}

double HxLowPass::filter(double x)
{
    const double result = x > m_lastInput ? m_lastInput : m_output + m_coefficient * (x - m_output);
    m_output = result;
    m_lastInput = x;
    return result;
}
