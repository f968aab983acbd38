#include "devices/HxPedalRecord.h"

#include "devices/HxDevConfigTags.h"

const std::array<const HxPedalRecord*, 3>& pedalRecords()
{
    static const std::array<const HxPedalRecord*, 3> records{&DrevonDevConfigTag::record(),
                                                             &KelvaneDevConfigTag::record(),
                                                             &OstrelDevConfigTag::record()};
    return records;
}

const HxPedalRecord* findPedalRecord(int product)
{
    for (const HxPedalRecord* pedal : pedalRecords()) {
        if (product == pedal->product.productId) {
            return pedal;
        }
    }
    return nullptr;
}
