/*
 * Decodes a mime payload into presets and the cells they came from, and turns those cells back
 * into preset indexes. Decoding starts from the target's description, which decides the size limit
 * and whether presets are checked. For a family-wide target the first preset can then replace that
 * description, and later index calculations use the replacement.
 */
#include "cmn/qt/qcmn/HxPresetSelection.h"

#include "cmn/qt/qcmn/HxPresetStream.h"
#include "devices/HxPresetChecks.h"
#include "midilib/HxLogCategories.h"

#include <QMimeData>

#include <climits>

namespace {

int byteOr(const HxMidiData& md, int i, int missing)
{
    return i < md.size() ? md.at(i) : missing;
}

} // namespace

HxPresetSelection::HxPresetSelection(const HxPresetDescription& desc) : m_desc(desc) {}

void HxPresetSelection::add(const HxMidiData& preset, const QPoint& position)
{
    m_presets.append(preset);
    m_positions.append(position);
    // The position holds the bank in x and the place within it in y: with 4 presets per bank, (2,
    // 1) gives 2 * 4 + 1 = 9. The 64-bit product keeps large payload coordinates from overflowing.
    const qint64 index = qint64(position.x()) * m_desc.presetsPerBank + position.y();
    if (index < m_lowestIndex) {
        m_lowestIndex = static_cast<int>(qMax<qint64>(index, INT_MIN));
    }
}

HxPresetSelection HxPresetSelection::fromMimeData(const QMimeData* mime,
                                                  const HxPresetDescription& target)
{
    HxPresetSelection selection(target);
    if (!mime || !mime->hasFormat(HxPresetStream::mimeType)) {
        return selection;
    }
    const bool familyWide = target.isFamilyWide();
    QList<HxPresetStreamItem> items;
    QString error;
    if (!HxPresetStream::read(mime->data(HxPresetStream::mimeType),
                              familyWide ? maxFamilyWidePresets : target.presetCount, items,
                              &error)) {
        qCWarning(hxlib_errors).noquote() << QStringLiteral("Preset payload refused: ") + error;
        return selection;
    }
    for (const HxPresetStreamItem& item : qAsConst(items)) {
        if (!familyWide && !isValidPresetSysex(target, item.preset)) {
            qCWarning(hxlib_errors).noquote()
                << QStringLiteral("Preset payload refused: not a %1 preset: %2")
                       .arg(target.productName, item.preset.toHexString(' ', 0, 10));
            // A fresh selection drops the presets already accepted, so a mixed payload is refused
            // whole.
            return HxPresetSelection(target);
        }
        selection.add(item.preset, item.position);
        if (familyWide && selection.count() == 1) {
            const HxMidiData& first = item.preset;
            if (first.size() > 5 && first.at(5) != 0xFF) {
                selection.m_desc = HxPresetDescription(first.at(5), byteOr(first, 4, 0xFF));
            }
        }
    }
    return selection;
}

int HxPresetSelection::sourceIndex(int n) const
{
    if (n < 0 || n >= m_positions.size()) {
        return -1;
    }
    const QPoint& p = m_positions.at(n);
    const int perBank = m_desc.presetsPerBank;
    // Without the upper bound on y, a cell could pass for one in another bank: with 4 per bank,
    // (0, 5) would give 5, the index of (1, 1).
    if (p.x() < 0 || p.y() < 0 || p.y() >= perBank) {
        return -1;
    }
    const qint64 index = qint64(p.x()) * perBank + p.y();
    return index <= INT_MAX ? static_cast<int>(index) : -1;
}
