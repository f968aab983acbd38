#pragma once

#include <QString>

// Texts of the emulated character display for a time in milliseconds. A time
// that is not a positive finite number gives an empty text.

/// Tempo: "120B.P.M.", "30.0B.P.M.".
QString bpmText(float ms);
/// Modulation rate: "4.00Hz", "12.50Hz"; empty from 99.5 Hz on.
QString rateText(float ms);
/// Reverb decay: " 750mS", "8.50 S", "+25.0 S" (the plus for long tails).
QString ostrelTimeText(float ms, int effectType);
/// Delay time: "  40mS", "1500mS", and from 10 s on in seconds, "12.98 S".
QString millisecondsText(float ms);
