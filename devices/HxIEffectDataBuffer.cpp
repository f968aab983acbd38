/*
 * Describes effect parameters from the descriptors a concrete buffer supplies: one parameter for a
 * pot, or a whole type as text lines or JSON. Both dumps walk from 0 up to and including
 * lastParamIndex(), pass over indexes without a descriptor, and come back empty with a warning
 * when that last index is negative. The only state kept here is the name table behind
 * machineShortName(), which both dumps use for the type's name.
 */
#include "devices/HxIEffectDataBuffer.h"

#include "devices/HxPresetDescription.h"
#include "midilib/HxLogCategories.h"

#include <QJsonArray>

#include <array>

namespace {

constexpr int shortNameProducts = 3;
constexpr int familyCode = 0x12;

// Two hex digits, a blank in front of a single one: " 9", "17".
QString controllerHex(unsigned controller)
{
    return QStringLiteral("%1").arg(controller, 2, 16, QLatin1Char(' ')).toUpper();
}

} // namespace

HxIEffectDataBuffer::~HxIEffectDataBuffer() = default;

// Without a descriptor the result stays as constructed: neither potController nor type is entered,
// so a caller cannot read them as an assignment.
HxAltParamInfo HxIEffectDataBuffer::makeAltParamInfo(int type, int index,
                                                     quint8 potController) const
{
    HxAltParamInfo info;
    const ParamDesc* d = paramDesc(type, index);
    if (!d) {
        return info;
    }
    info.paramIndex = index;
    info.paramController = static_cast<quint8>(d->controller);
    info.maxValue = static_cast<quint8>(d->max);
    info.name = d->displayName();
    info.valueTexts = d->valueTextList();
    info.potController = potController;
    info.effectType = type;
    return info;
}

QStringList HxIEffectDataBuffer::textDump(int product, int type, bool withoutTexts) const
{
    QStringList lines;
    const int last = lastParamIndex(type);
    if (last < 0) {
        qCWarning(hxlib_errors) << "No effect type" << type << "to dump";
        return lines;
    }
    lines << QStringLiteral(" TYPE: %1").arg(type)
          << QStringLiteral(" NAME: %1").arg(machineShortName(product, type))
          << QStringLiteral("COUNT: %1").arg(last);
    for (int i = 0; i <= last; ++i) {
        const ParamDesc* d = paramDesc(type, i);
        if (!d) {
            continue;
        }
        lines << QStringLiteral("      NAME: %1").arg(d->displayName())
              << QStringLiteral("        CC: 0x%1").arg(controllerHex(d->controller)).toUpper()
              << QStringLiteral("       MIN: 0")
              << QStringLiteral("       MAX: %1").arg(d->valueCount());
        if (!withoutTexts) {
            lines << QStringLiteral("        %1").arg(d->valueTextList().join(QLatin1Char(',')));
        }
    }
    return lines;
}

QJsonObject HxIEffectDataBuffer::jsonDump(int product, int type) const
{
    QJsonObject dump;
    const int last = lastParamIndex(type);
    if (last < 0) {
        qCWarning(hxlib_errors) << "No effect type" << type << "to dump";
        return dump;
    }
    QJsonArray params;
    for (int i = 0; i <= last; ++i) {
        const ParamDesc* d = paramDesc(type, i);
        if (!d) {
            continue;
        }
        const QString name = d->displayName();
        // The match is exact, blanks included. A skipped entry still uses up its index, so idx in
        // the output can have gaps and must not be taken for the array position.
        if (name == QLatin1String(" NAME ") || name == QLatin1String("EP SET")) {
            continue;
        }
        QJsonObject param;
        param[QStringLiteral("name")] = name;
        param[QStringLiteral("idx")] = i;
        // Follows the parameter index, not the array position: index 0 gives 26 and index 3 gives
        // 29, whatever was skipped before.
        param[QStringLiteral("preset.offset_to")] = 26 + i;
        param[QStringLiteral("CC")] = static_cast<int>(d->controller);
        // Controller 17 gives "0x11"; controller 9 gives "0x 9", with the helper's blank.
        param[QStringLiteral("CCx")] = QStringLiteral("0x") + controllerHex(d->controller);
        param[QStringLiteral("min")] = 0;
        param[QStringLiteral("max")] = static_cast<int>(d->max);
        param[QStringLiteral("param.text")] = QJsonArray::fromStringList(d->valueTextList());
        params.append(param);
    }
    dump[QStringLiteral("effect.type")] = type;
    dump[QStringLiteral("effect.name")] = machineShortName(product, type);
    // Worked out from the last index rather than the array's length: a last index of 12 gives 10.
    dump[QStringLiteral("param.count")] = last - 2;
    dump[QStringLiteral("parameters")] = params;
    return dump;
}

QString machineShortName(int product, int type)
{
    // Built once from the pedals' effect-type names; read-only afterwards.
    static const std::array<QStringList, shortNameProducts> names = [] {
        std::array<QStringList, shortNameProducts> table;
        for (int p = 0; p < shortNameProducts; ++p) {
            // Slot p holds the names of product p + 1, which is why lookups use product - 1.
            for (const QString& name : HxPresetDescription(p + 1, familyCode).effectTypeNames) {
                table[p] << name.toUpper();
            }
        }
        return table;
    }();
    // The product is tested first because the size test already indexes names with product - 1;
    // product 0 would reach outside the array. A refused lookup leaves the name in a dump empty.
    if (product < 1 || product > shortNameProducts || type < 0 ||
        type >= names[product - 1].size()) {
        qCWarning(hxlib_errors) << "No short name for product" << product << "effect type" << type;
        return QString();
    }
    return names[product - 1].at(type);
}
