/*
 * Checks the message builders and readers of the batch protocol against hand-written hex and
 * against each other. Messages start with F0 00 01 55 14 01, then one operation byte, then
 * whatever that operation carries: a status, values, text or nothing. The builder cases fix the
 * bytes, the round trip feeds built values back into the reader, and the last two tests give the
 * readers malformed or foreign messages. The tests share no state and need no Qt event loop.
 */
#include "connection/HxBatch.h"

#include <gtest/gtest.h>

namespace {

// The builders against the bytes the editors and the worker exchange.
TEST(HxBatch, BuildersGiveTheWireBytes)
{
    struct Case
    {
        const char* what;
        HxMidiData built;
        const char* hex;
    };
    // A value takes five bytes of seven bits, highest first: 300 is 2 * 128 + 44, so it ends in 02
    // 2C. With all 32 bits set, the first byte holds the top four bits (0F) and the other four are
    // 7F. A status is one byte ahead of the values. Text goes out as raw UTF-8, so its bytes may
    // exceed 7F.
    const Case cases[] = {
        {"command", makeBatchMsg(HxBatchOps::FetchPresets), "F0 00 01 55 14 01 0C 00 F7"},
        {"progress", makeBatchMsg(HxBatchOps::FetchProgress), "F0 00 01 55 14 01 12 00 F7"},
        {"busy", makeBatchMsg(HxBatchOps::BatchBusy), "F0 00 01 55 14 01 08 00 F7"},
        {"value 300", makeBatchValueMsg(300), "F0 00 01 55 14 01 1B 00 00 00 02 2C F7"},
        {"value 0", makeBatchValueMsg(0), "F0 00 01 55 14 01 1B 00 00 00 00 00 F7"},
        {"value all bits", makeBatchValueMsg(0xFFFFFFFFu),
         "F0 00 01 55 14 01 1B 0F 7F 7F 7F 7F F7"},
        {"write done", makeBatchStatusMsg(HxBatchOps::WriteResult, HxBatchStatus::Done),
         "F0 00 01 55 14 01 19 01 F7"},
        {"one timed out", makeBatchStatusMsg(HxBatchOps::FetchOneDone, HxBatchStatus::TimedOut),
         "F0 00 01 55 14 01 15 05 F7"},
        {"firmware nothing",
         makeBatchStatusMsg(HxBatchOps::FirmwareDone, HxBatchStatus::NothingToDo),
         "F0 00 01 55 14 01 18 02 F7"},
        {"fetch done", makeBatchStatusValueMsg(HxBatchOps::FetchDone, HxBatchStatus::Done, 1),
         "F0 00 01 55 14 01 17 01 00 00 00 00 01 F7"},
        {"backup matched",
         makeBatchStatusValueMsg(HxBatchOps::ChangedPresetsDone, HxBatchStatus::Done, 0),
         "F0 00 01 55 14 01 14 01 00 00 00 00 00 F7"},
        {"write progress",
         makeBatchStatusValuesMsg(HxBatchOps::WriteResult, HxBatchStatus::InProgress, 199, 1),
         "F0 00 01 55 14 01 19 04 00 00 00 01 47 00 00 00 00 01 F7"},
        {"unknown", makeBatchUnknownMsg(), "F0 00 01 55 14 01 02 F7"},
        {"text", makeBatchTextMsg(QStringLiteral("State set to Ready")),
         "F0 00 01 55 14 01 0A 53 74 61 74 65 20 73 65 74 20 74 6F 20 52 65 61 64 79 F7"},
        {"empty text", makeBatchTextMsg(QString()), "F0 00 01 55 14 01 0A F7"},
        {"utf-8 text", makeBatchTextMsg(QString::fromUtf8("\xC3\xBC")),
         "F0 00 01 55 14 01 0A C3 BC F7"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.built.toHexString(' '), QLatin1String(c.hex)) << c.what;
    }
}

TEST(HxBatch, ValuesRoundTrip)
{
    // The list sits on the edges of the seven-bit groups: 127 still fits one byte, 128 needs two,
    // 16384 three and 0x10000000 all five.
    const quint32 values[] = {0,          1,           127,        128,        200,
                              300,        16383,       16384,      0x0FFFFFFF, 0x10000000,
                              0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu};
    for (quint32 v : values) {
        const HxMidiData md = makeBatchValueMsg(v);
        EXPECT_EQ(md.size(), 13);
        // The reader returns an int, so values from 0x80000000 up come back negative, and the cast
        // gives the same bit pattern to compare with. The fallback 12345 is not in the list, so a
        // failed read cannot pass for a value.
        EXPECT_EQ(batchArgValue(md, 12345), static_cast<int>(v)) << v;
    }
}

TEST(HxBatch, ArgumentValueNeedsABatchMessageOfTwelveBytes)
{
    struct Case
    {
        const char* hex;
        int expected;
    };
    // Twelve bytes are six of header, one operation and five of value. The closing F7 is not
    // required, but the eleven-byte case falls back to -7.
    const Case cases[] = {
        {"F0 00 01 55 14 01 1B 00 00 00 02 2C F7", 300},
        // Any operation: the five bytes after it are the value.
        {"F0 00 01 55 14 01 0C 00 00 00 02 2C F7", 300},
        {"F0 00 01 55 14 01 1B 00 00 00 02 2C", 300},
        {"F0 00 01 55 14 01 1B 00 00 02 F7", -7},
        {"F0 00 01 55 14 01 0C 00 F7", -7},
        // Not a batch message: the edit-buffer kind and the pedal's own family.
        {"F0 00 01 55 14 02 1B 00 00 00 02 2C F7", -7},
        {"F0 00 01 55 12 01 1B 00 00 00 02 2C F7", -7},
        {"", -7},
    };
    for (const Case& c : cases) {
        const HxMidiData md(c.hex);
        EXPECT_EQ(batchArgValue(md, -7), c.expected) << c.hex;
        EXPECT_EQ(hasBatchArgValue(md), c.expected != -7) << c.hex;
    }
}

TEST(HxBatch, OperationOfAMessage)
{
    struct Case
    {
        const char* hex;
        HxBatchOps op;
        bool batch;
    };
    // The case without F0 still counts as a batch message, yet it has no operation: batchOp gives
    // IllegalOp for it.
    const Case cases[] = {
        {"F0 00 01 55 14 01 0E 00 F7", HxBatchOps::WritePresets, true},
        {"F0 00 01 55 14 01 12 00 F7", HxBatchOps::FetchProgress, true},
        {"F0 00 01 55 14 01 02 F7", HxBatchOps::UnhandledCmd, true},
        {"F0 00 01 55 12 01 0E 00 F7", HxBatchOps::IllegalOp, false},
        {"F0 00 01 55 14 02 01 00 02 22 01 F7", HxBatchOps::IllegalOp, false},
        {"00 01 55 14 01 0E", HxBatchOps::IllegalOp, true},
        {"B0 10 40", HxBatchOps::IllegalOp, false},
        {"", HxBatchOps::IllegalOp, false},
    };
    for (const Case& c : cases) {
        const HxMidiData md(c.hex);
        EXPECT_EQ(batchOp(md), c.op) << c.hex;
        EXPECT_EQ(isBatchMessage(md), c.batch) << c.hex;
    }
}

} // namespace
