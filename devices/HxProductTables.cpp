#include "devices/HxProductTables.h"

namespace {

// The knob that sets the time comes first: paramName names time bytes after it.
const HxProductRow productRows[] = {
    {1,
     "Drevon",
     "0001551201",
     200,
     2,
     71,
     0,
     {},
     ":/images/res/drevon_100.png",
     ":/res/drevon_large.png",
     {"Clean", "Warm", "Worn", "Echo", "Twin", "Rhythm", "Bloom", "Rewind", "Sweep", "Crush",
      "Halo", "Pulse"},
     8,
     {"TIME", "MIX", "REPEATS", "FILTER", "GRIT", "EXPRESSION", "SPEED", "DEPTH"},
     {3, 14, 9, 15, 16, 100, 17, 18},
     "f0 00 01 55 12 01 62 00 05 00 3d 38 67 14 0d 00 22 21 60 69 0b 0c 0d 0e 0f 10 00 00 00 1e "
     "00 01 01 00 00 01 01 01 01 01 01 01 00 03 6a 01 3f 3f 00 5a 3f 3f 3f 3f 3f 3f 3f 3f 3f 3f "
     "3f 3f 12 13 14 15 16 17 18 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f 10 11 12 13 14 15 "
     "16 17 18 19 1a 1b 1c 1d 1e 1f 20 21 22 23 24 25 26 27 28 29 2a 2b 2c 2d 2e 2f 30 31 32 33"},
    {2,
     "Kelvane",
     "0001551202",
     200,
     2,
     75,
     2,
     {71, 72},
     ":/images/res/kelvane_100.png",
     ":/res/kelvane_large.png",
     {"Swirl", "Jet", "Phase", "Wave", "Throb", "Spin", "Wobble", "Ripple", "Shift", "Warble",
      "Drift", "Quiver"},
     7,
     {"SPEED", "LEVEL", "DEPTH", "", "PARAM_1", "EXPRESSION", "PARAM_2"},
     {17, 15, 18, 0, 9, 100, 16},
     "f0 00 01 55 12 02 62 00 05 00 5f 1e 65 01 21 2c 52 4e 56 29 0b 0c 0d 0e 0f 10 00 06 05 0c "
     "06 02 02 00 00 01 02 01 01 01 01 01 00 02 3f 01 00 7f 3f 3f 3f 3f 3f 3f 3f 3f 3f 3f 3f 3f "
     "3f 3f 12 13 14 15 16 17 18 01 02 02 03 01 00 04 1c 7e 1b 4b 0c 0d 0e 0f 10 11 12 13 14 15 "
     "16 17 18 19 1a 1b 1c 1d 1e 1f 20 21 22 23 24 25 26 27 28 29 2a 2b 2c 2d 2e 2f 30 31 32 33"},
    {3,
     "Ostrel",
     "0001551203",
     300,
     3,
     75,
     2,
     {71, 72},
     ":/images/res/ostrel_100.png",
     ":/res/ostrel_large.png",
     {"Room", "Hall", "Plate", "Spring", "Cave", "Cloud", "Glow", "Swell", "Echo", "Sparkle",
      "Frost", "Haze"},
     8,
     {"DECAY", "MIX", "PRE-DELAY", "TONE", "PARAM_1", "EXPRESSION", "PARAM_2", "MOD"},
     {17, 15, 18, 3, 9, 100, 16, 14},
     "f0 00 01 55 12 03 62 00 02 00 45 3f 00 63 70 2c 25 5f 56 29 0b 0c 0d 0e 0f 10 10 05 0f 1e "
     "00 00 00 00 01 01 01 01 01 01 01 01 00 01 3a 01 00 7f 3f 3f 3f 3f 3f 3f 3f 3f 3f 3f 3f 3f "
     "3f 3f 12 13 14 15 16 17 18 01 02 02 01 01 01 00 14 3c 35 09 0c 0d 0e 0f 10 11 12 13 14 15 "
     "16 17 18 19 1a 1b 1c 1d 1e 1f 20 21 22 23 24 25 26 27 28 29 2a 2b 2c 2d 2e 2f 30 31 32 33"},
    {9,
     "Test Device",
     "00015512",
     200,
     2,
     75,
     0,
     {},
     ":/images/res/test_device_100",
     "",
     {"e0", "e1", "e2", "e3", "e4", "e5", "e6", "e7", "e8", "e9", "e10", "e11"},
     0,
     {},
     {},
     nullptr},
    // Stands for any family-0x12 pedal, in collections and preset files.
    {0x7F,
     "Velmari Family 12",
     "00015512",
     200,
     2,
     75,
     0,
     {},
     ":/images/res/test_device_100",
     "",
     {"ALL", "PRESETS", "ALL", "Room", "Hall", "Plates", "Spring", "Cavern", "Cloud", "Glow",
      "Swell", "Echo"},
     0,
     {},
     {},
     nullptr},
};

} // namespace

const HxProductRow* findProductRow(int productId)
{
    for (const HxProductRow& row : productRows) {
        if (row.productId == productId) {
            return &row;
        }
    }
    return nullptr;
}
