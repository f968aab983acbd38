/*
 * Runs HxSysexReader::read over byte strings written in hex, with a skip list of two messages, and
 * compares the messages kept, the count of those cut short and the open-at-end flag.
 */
#include "rvk/fwupdate/HxSysexReader.h"

#include <gtest/gtest.h>

namespace {

QByteArray bytes(const char* hex)
{
    return QByteArray::fromHex(hex);
}

HxMidiDataList_t messages(std::initializer_list<const char*> hex)
{
    HxMidiDataList_t out;
    for (const char* h : hex) {
        out.append(HxMidiData(bytes(h)));
    }
    return out;
}

TEST(SysexReader, SplitsSkipsAndReportsDamage)
{
    const HxMidiDataList_t skip = messages({"F00001554211F7", "F00001554201F7"});
    struct Case
    {
        const char* what;
        QByteArray data;
        HxMidiDataList_t expected;
        // Counts messages closed by the next F0 rather than by F7. Such a message comes out with
        // an F7 added, so F00102F00304F7 yields F00102F7 and a count of 1.
        int cutShort;
        bool openAtEnd;
    };
    // Skipping is decided after that closing: F00001554211 cut off by F0 becomes F00001554211F7,
    // matches the skip list and is left out, yet still counts as 1.
    const Case cases[] = {
        {"bytes between messages are ignored",
         "text " + bytes("F00102F7") + "\r\n" + bytes("F003F7"), messages({"F00102F7", "F003F7"}),
         0, false},
        {"an F0 inside a message closes it", bytes("F00102F00304F7"),
         messages({"F00102F7", "F00304F7"}), 1, false},
        {"a message open at the end is dropped", bytes("F00102F7F00304"), messages({"F00102F7"}), 0,
         true},
        {"polls and exits are left out", bytes("F00001554211F7F00506F7F00001554201F7"),
         messages({"F00506F7"}), 0, false},
        {"a closed message containing a poll is left out", bytes("F000F00001554211F7"),
         messages({"F000F7"}), 1, false},
        {"a poll cut short is left out too", bytes("F00001554211F005F7"), messages({"F005F7"}), 1,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const HxSysexReadResult read = HxSysexReader::read(c.data, skip);
        EXPECT_EQ(read.messages, c.expected);
        EXPECT_EQ(read.cutShort, c.cutShort);
        EXPECT_EQ(read.openAtEnd, c.openAtEnd);
    }
}

} // namespace
