/*
 * Recognises a pedal running its boot code and builds the identity reply its normal firmware would
 * be known by. It tries the known members one after another through the boot control and stops at
 * the first confirmed.
 */
#include "rvk/fwupdate/HxBootCodeRecovery.h"

#include "midilib/HxLogCategories.h"
#include "midilib/HxMidiIdentity.h"
#include "rvk/fwupdate/HxBootControl.h"

bool HxBootCodeRecovery::runsBootCode(const HxMidiIdentity& identity)
{
    return identity.versionText().startsWith(QLatin1Char('B'));
}

HxMidiData HxBootCodeRecovery::productIdentityReply(HxBootControl& bootControl,
                                                    const HxMidiIdentity& bootIdentity,
                                                    const QList<quint16>& memberCodes)
{
    for (const quint16 member : memberCodes) {
        // A member that is not confirmed costs one full device check timeout.
        if (!bootControl.verifyBootDevice(member)) {
            continue;
        }
        QByteArray reply = QByteArray::fromHex("F07E");
        reply.append(static_cast<char>(bootIdentity.channel() & 0x7F));
        reply.append(QByteArray::fromHex("06020001551200"));
        // Low seven bits first, then the high byte: member 0x0102 gives 02 01.
        reply.append(static_cast<char>(member & 0x7F));
        reply.append(static_cast<char>((member >> 8) & 0x7F));
        QString version = bootIdentity.versionText();
        version.remove(QLatin1Char('.'));
        // The version field is exactly four characters: "B1.2" becomes "B12" and is padded to
        // "B120"; longer texts are cut.
        reply.append(version.leftJustified(4, QLatin1Char('0'), true).toLatin1());
        reply.append('\xF7');
        qCDebug(hxlib_dbg).noquote()
            << QStringLiteral("Boot code reports product member %1").arg(member);
        return HxMidiData(reply);
    }
    qCDebug(hxlib_dbg) << "Boot code confirmed none of the known products";
    return HxMidiData();
}
