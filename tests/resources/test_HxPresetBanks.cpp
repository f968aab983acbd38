/*
 * Holds the three built-in preset banks, one per product, to their size, count, order and content.
 * The raw file is measured first, then the same path is read through HxPresetFiles, and the
 * messages it returns go through the whole-list check and then the checks of single presets.
 */
#include <gtest/gtest.h>

#include "cmn/qt/qcmn/presetio/HxPresetFiles.h"
#include "devices/HxPresetChecks.h"
#include "devices/HxPresetDescription.h"
#include "resources/HxPresetBanks.h"

#include <QFile>
#include <QSet>

TEST(HxPresetBanks, EachPedalHasAWholeTableOfValidNamedPresets)
{
    // Registered twice on purpose: a repeated call must still leave the banks readable.
    initPresetBankResources();
    initPresetBankResources();
    const struct
    {
        int product;
        const char* path;
        int count;
    } banks[] = {
        {1, ":/res/presets/drevon_up_1v43.syx", 200},
        {2, ":/res/presets/kel_up_1v08.syx", 200},
        {3, ":/res/presets/ostrel_up_1v11.syx", 300},
    };
    for (const auto& bank : banks) {
        SCOPED_TRACE(bank.path);
        const HxPresetDescription desc(bank.product, 0x12);
        const QString path = QString::fromLatin1(bank.path);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // A preset takes 650 bytes, so 200 of them make 130000 bytes and 300 make 195000.
        EXPECT_EQ(file.size(), qint64(bank.count) * 650);

        HxMidiDataList_t presets;
        HxPresetFiles reader(desc);
        ASSERT_TRUE(reader.read(path, presets)) << reader.errors().join(' ').toStdString();
        ASSERT_EQ(presets.size(), bank.count);
        // A whole store in order, as a backup of the pedal would be.
        EXPECT_TRUE(validateBackupPresetList(desc, presets));
        QSet<QString> names;
        QSet<int> types;
        for (const HxMidiData& md : presets) {
            EXPECT_TRUE(isValidPresetSysex(desc, md));
            EXPECT_EQ(md.at(6), 0x62);
            const QString name = desc.presetName(md).trimmed();
            EXPECT_FALSE(name.isEmpty());
            names.insert(name);
            types.insert(md.at(desc.effectTypeOffset));
        }
        // A set drops repeats, so this fails as soon as two trimmed names are alike.
        EXPECT_EQ(names.size(), bank.count);
        EXPECT_EQ(types.size(), desc.effectTypeNames.size());
    }
}
