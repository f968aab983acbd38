/*
 * Joins the table of looks below with the pedals' product table into one PedalLook per row, in row
 * order. Colours, panel names and offsets come from here, while the product name, effect types and
 * knob names come from findProductRow.
 */
#include "tools/artwork/PedalLooks.h"

#include "devices/HxProductTables.h"

namespace {

struct LookRow
{
    // Must be a number that findProductRow knows, as the row it returns is read straight away.
    int productId;
    const char* subtitle;
    // Both colours are 0xAARRGGBB and are read with fromRgba, which keeps the alpha, so a row
    // needs the leading ff to be opaque.
    QRgb enclosure;
    QRgb accent;
    const char* normalPanel;
    const char* extendedPanel;
    const char* deepEditPanel;
    int lampCount;
    int overlayOffset;
    int encoderOffset;
    int steppedType;
    bool tremoloMarkers;
};

const LookRow lookRows[] = {
    {1, "digital delay", 0xffc2611f, 0xffffb36b, "PanelDEFAULT_NO_TAP", "PanelEXTENDED_NO_TAP",
     "PanelDEEPEDIT_WCLK", 2, 3, 5, -1, false},
    {2, "modulation", 0xff6b3fa3, 0xffcfa8ff, "PanelDEFAULT_NO_TAP", "PanelEXTENDED_NO_TAP",
     "PanelMIDICLDEEPEDIT", 2, 5, 5, 3, true},
    {3, "reverb", 0xff1d7d8f, 0xff8fe6f2, "PanelDEFAULT", "PanelEXTENDED", "PanelDEEPEDIT", 3, 5, 5,
     -1, false},
};

} // namespace

std::vector<PedalLook> pedalLooks()
{
    std::vector<PedalLook> looks;
    for (const LookRow& row : lookRows) {
        const HxProductRow* product = findProductRow(row.productId);
        PedalLook look;
        look.productId = row.productId;
        look.folder = QStringLiteral("pid%1").arg(row.productId);
        // The prefix and folder keep paths apart where two pedals use the same panel name.
        look.imagePrefix = QString::fromLatin1(product->productName);
        look.productName = look.imagePrefix;
        look.subtitle = QString::fromLatin1(row.subtitle);
        look.enclosure = QColor::fromRgba(row.enclosure);
        look.accent = QColor::fromRgba(row.accent);
        look.normalPanel = QString::fromLatin1(row.normalPanel);
        look.extendedPanel = QString::fromLatin1(row.extendedPanel);
        look.deepEditPanel = QString::fromLatin1(row.deepEditPanel);
        look.lampCount = row.lampCount;
        look.overlayOffset = row.overlayOffset;
        look.encoderOffset = row.encoderOffset;
        look.steppedType = row.steppedType;
        look.tremoloMarkers = row.tremoloMarkers;
        for (const char* name : product->effectTypeNames) {
            look.effectTypes << QString::fromLatin1(name);
        }
        // Empty names are appended too, because a knob's number is its position in this list.
        for (int i = 0; i < product->knobCount; ++i) {
            look.knobNames << QString::fromLatin1(product->knobNames[size_t(i)]);
        }
        looks.push_back(look);
    }
    return looks;
}
