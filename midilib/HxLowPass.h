#pragma once

// One-pole smoothing of a measured rate. A rise is taken over at once (as the
// previous reading), a fall or a steady reading is approached gradually.
class HxLowPass
{
public:
    HxLowPass() = default;
    virtual ~HxLowPass() = default;

    // Resets the filter; k = 2 gives the construction coefficient 2/7.
    void setCutoff(double k);
    double filter(double x);

private:
    double m_coefficient = 2.0 / 7.0;
    double m_output = 0.0;
    double m_lastInput = 0.0;
};
