// Writes the built-in preset banks of the three pedals: plain, valid presets
// with invented names, one bank file per pedal, numbered from 0 in order.
//
//   kavri-presetbank <output folder>

#include "devices/HxPresetChecks.h"
#include "devices/HxPresetDescription.h"
#include "midilib/HxMidiData.h"

#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>
#include <QStringList>

#include <cstdio>

namespace {

// One output file: the product number handed to HxPresetDescription, the file's name inside the
// output folder, and the words for its preset names.
struct BankRow
{
    int product;
    const char* fileName;
    // Words that suit the pedal, paired with the shared adjectives.
    QStringList nouns;
};

// Twenty words shared by all banks. Their order and number decide which name each preset gets, and
// a duplicate would break the uniqueness that makeBank() counts on.
const QStringList adjectives = {
    QStringLiteral("WARM"),   QStringLiteral("DARK"),  QStringLiteral("BRIGHT"),
    QStringLiteral("SOFT"),   QStringLiteral("WIDE"),  QStringLiteral("DEEP"),
    QStringLiteral("DUSTY"),  QStringLiteral("LATE"),  QStringLiteral("SLOW"),
    QStringLiteral("QUICK"),  QStringLiteral("GLASS"), QStringLiteral("RUSTY"),
    QStringLiteral("VELVET"), QStringLiteral("NORTH"), QStringLiteral("AMBER"),
    QStringLiteral("SILVER"), QStringLiteral("QUIET"), QStringLiteral("WILD"),
    QStringLiteral("HOLLOW"), QStringLiteral("LUNAR"),
};

// With 20 adjectives, 12 nouns give 240 distinct names and 15 give 300. A noun added at the end
// leaves the existing names as they are, while one inserted earlier shifts those after it.
const BankRow banks[] = {
    {1,
     "drevon_up_1v43.syx",
     {QStringLiteral("ECHO"), QStringLiteral("TAPE"), QStringLiteral("REPEAT"),
      QStringLiteral("CANYON"), QStringLiteral("SLAP"), QStringLiteral("TRAIL"),
      QStringLiteral("RETURN"), QStringLiteral("LOOP"), QStringLiteral("BOUNCE"),
      QStringLiteral("RIDGE"), QStringLiteral("SIGNAL"), QStringLiteral("STEPS")}},
    {2,
     "kel_up_1v08.syx",
     {QStringLiteral("SWIRL"), QStringLiteral("TIDE"), QStringLiteral("PULSE"),
      QStringLiteral("WOBBLE"), QStringLiteral("RIPPLE"), QStringLiteral("ORBIT"),
      QStringLiteral("SPIN"), QStringLiteral("WAVES"), QStringLiteral("FLUTTER"),
      QStringLiteral("SWAY"), QStringLiteral("DRIFT"), QStringLiteral("SHIMMY")}},
    {3,
     "ostrel_up_1v11.syx",
     {QStringLiteral("HALL"), QStringLiteral("ROOM"), QStringLiteral("CAVE"),
      QStringLiteral("CHAPEL"), QStringLiteral("PLATE"), QStringLiteral("SPRING"),
      QStringLiteral("CLOUD"), QStringLiteral("ATTIC"), QStringLiteral("VAULT"),
      QStringLiteral("GROVE"), QStringLiteral("HARBOR"), QStringLiteral("VALLEY"),
      QStringLiteral("STAIRS"), QStringLiteral("CELLAR"), QStringLiteral("TOWER")}},
};

// The knob bytes a preset sets: enough variety for the front panel to show.
constexpr int firstKnobByte = 10;
// Together with firstKnobByte this covers bytes 10 to 17 of the message.
constexpr int knobBytes = 8;

// A small deterministic spread of 7-bit values, so every build writes the
// same banks.
int knobValue(int preset, int knob)
{
    // Preset 1, knob 2 gives 37 + 106 + 11 = 154, and 154 % 128 = 26. The modulo keeps the value
    // within 0 to 127, as a SysEx data byte must have its top bit clear.
    return (preset * 37 + knob * 53 + 11) % 128;
}

// The adjective changes with every preset and the noun after every 20. In the first bank, preset
// 45 takes adjective 5 and noun 2, "DEEP REPEAT".
QString presetName(const BankRow& bank, int i)
{
    const int a = i % adjectives.size();
    const int n = (i / adjectives.size()) % bank.nouns.size();
    return adjectives.at(a) + QLatin1Char(' ') + bank.nouns.at(n);
}

// Appends the presets to out in number order. On failure it returns false with error set, and out
// may already hold the presets before the bad one, so the caller must not write it.
bool makeBank(const BankRow& bank, QByteArray& out, QString& error)
{
    const HxPresetDescription desc(bank.product, 0x12);
    // Past this product the noun index wraps round and names repeat: with 12 nouns, preset 240
    // would be named like preset 0.
    if (desc.presetCount > adjectives.size() * bank.nouns.size()) {
        error = QStringLiteral("too few words for %1 unique names").arg(desc.presetCount);
        return false;
    }
    const int types = desc.effectTypeNames.size();
    for (int i = 0; i < desc.presetCount; ++i) {
        HxMidiData md = desc.renamePreset(desc.defaultPreset(), presetName(bank, i));
        // Testing types here also protects the modulo below from a division by zero.
        if (md.isEmpty() || types <= 0) {
            error = QStringLiteral("no default preset for product %1").arg(bank.product);
            return false;
        }
        md[desc.effectTypeOffset] = static_cast<quint8>(i % types);
        for (int k = 0; k < knobBytes; ++k) {
            md[firstKnobByte + k] = static_cast<quint8>(knobValue(i, k));
        }
        // The checksum is computed after the name, effect type and knob bytes are in place, so any
        // further edit to md belongs above this line.
        md = desc.withPresetNumber(desc.withChecksum(md), i);
        // The finished message is checked, number included, so one bad preset stops the whole
        // bank.
        if (!isValidPresetSysex(desc, md)) {
            error = QStringLiteral("preset %1 of product %2 is not valid").arg(i).arg(bank.product);
            return false;
        }
        out.append(md.bytes());
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The program name counts as the first argument, so exactly one folder is expected. Wrong
    // usage returns 2, later failures return 1.
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: kavri-presetbank <output folder>\n");
        return 2;
    }
    const QDir folder(args.at(1));
    // Creates the folder itself with any missing parents, and succeeds if it already exists.
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(args.at(1)));
        return 1;
    }
    for (const BankRow& bank : banks) {
        // The bank is built completely in memory before its file is opened, so a failed bank
        // leaves an existing file untouched. Banks written earlier in the loop stay.
        QByteArray bytes;
        QString error;
        if (!makeBank(bank, bytes, error)) {
            std::fprintf(stderr, "%s: %s\n", bank.fileName, qPrintable(error));
            return 1;
        }
        // QSaveFile writes to a temporary file and replaces the target only in commit(). The
        // conditions run left to right, so a failed open or short write never reaches commit() and
        // the old file survives.
        QSaveFile file(folder.filePath(QString::fromLatin1(bank.fileName)));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() ||
            !file.commit()) {
            std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(file.fileName()),
                         qPrintable(file.errorString()));
            return 1;
        }
    }
    return 0;
}
