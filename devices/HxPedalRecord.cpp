/*
 * Looks up a pedal's record by product id, by family-and-product key or by a product name inside a
 * text; each lookup walks the one shared list in order and returns the first match, or null.
 */
#include "devices/HxPedalRecord.h"

#include "devices/HxDevConfigTags.h"

const std::array<const HxPedalRecord*, 3>& pedalRecords()
{
    // Built on the first call, so the list does not depend on the order in which other files'
    // statics are set up. It holds addresses, so the records must outlive it.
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

const HxPedalRecord* findPedalRecordOfKey(HxFidPid_t key)
{
    for (const HxPedalRecord* pedal : pedalRecords()) {
        if (key == pedal->model.key) {
            return pedal;
        }
    }
    return nullptr;
}

const HxPedalRecord* findPedalRecordNamedIn(const QString& text)
{
    for (const HxPedalRecord* pedal : pedalRecords()) {
        if (text.contains(QLatin1String(pedal->product.productName))) {
            return pedal;
        }
    }
    return nullptr;
}
