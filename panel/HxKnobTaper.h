#pragma once

#include <array>
#include <cstdint>

// The knobs' smoothstep taper: entry i is 3t^2 - 2t^3 with t = i / 127, cut
// (not rounded) after the tenth decimal place.
const std::array<double, 128>& taperTable();

// The taper step just below a linear fraction x: 0 for x = 0, the first i
// with taperTable()[i] >= x, minus one, otherwise; 255 when x is above 1.
uint8_t valueToStep(double x);
