#include "devices/HxProductTables.h"

#include "devices/HxFam12Layout.h"
#include "devices/HxPedalRecord.h"

namespace {

// The products that are no pedal of their own.
const HxProductRow otherRows[] = {
    {/* productId */ 9,
     /* productName */ "Test Device",
     /* deviceIdHex */ "00015512",
     /* presetCount */ 200,
     /* presetsPerBank */ 2,
     /* presetFloatTimeOffset */ HxFam12Layout::floatTimeAt,
     /* smallImage */ ":/images/res/test_device_100",
     /* largeImage */ "",
     /* effectTypeNames */
     {"e0", "e1", "e2", "e3", "e4", "e5", "e6", "e7", "e8", "e9", "e10", "e11"},
     /* knobCount */ 0,
     /* knobNames */ {},
     /* defaultPresetHead */ nullptr},
    // Stands for any family-0x12 pedal, in collections and preset files.
    {/* productId */ 0x7F,
     /* productName */ "Velmari Family 12",
     /* deviceIdHex */ "00015512",
     /* presetCount */ 200,
     /* presetsPerBank */ 2,
     /* presetFloatTimeOffset */ HxFam12Layout::floatTimeAt,
     /* smallImage */ ":/images/res/test_device_100",
     /* largeImage */ "",
     /* effectTypeNames */
     {"ALL", "PRESETS", "ALL", "Room", "Hall", "Plates", "Spring", "Cavern", "Cloud", "Glow",
      "Swell", "Echo"},
     /* knobCount */ 0,
     /* knobNames */ {},
     /* defaultPresetHead */ nullptr},
};

} // namespace

const HxProductRow* findProductRow(int product)
{
    if (const HxPedalRecord* pedal = findPedalRecord(product)) {
        return &pedal->product;
    }
    for (const HxProductRow& row : otherRows) {
        if (product == row.productId) {
            return &row;
        }
    }
    return nullptr;
}
