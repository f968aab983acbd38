/*
 * Computes an S-shaped taper table once and searches it for the step that belongs to a fraction.
 */
#include "panel/HxKnobTaper.h"

#include <cmath>

const std::array<double, 128>& taperTable()
{
    static const std::array<double, 128> table = [] {
        std::array<double, 128> t{};
        for (int i = 0; i < 128; ++i) {
            const double x = i / 127.0;
            const double v = 3 * x * x - 2 * x * x * x;
            // A hair over the exact value keeps 0.99999999999 from cutting to 0.9999999999.
            t[size_t(i)] = std::floor(v * 1e10 + 1e-6) / 1e10;
        }
        return t;
    }();
    return table;
}

uint8_t valueToStep(double x)
{
    if (x <= 0) {
        return 0;
    }
    const auto& table = taperTable();
    for (int i = 0; i < 128; ++i) {
        // Entry 0 is 0 and x is positive here, so i is at least 1 and the subtraction cannot wrap.
        // For 0.5 the first match is entry 64, which gives 63; for 1 it gives 126.
        if (table[size_t(i)] >= x) {
            return uint8_t(i - 1);
        }
    }
    return 255;
}
