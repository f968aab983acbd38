/*
 * Checks how a batch reply is taken apart. The constructor gets a list of messages: the first
 * supplies op, status and value, and the ones after it are reached through rest, restValue and
 * restText by an index that starts at 0 after the first. Input that is absent, short or of another
 * kind yields fixed defaults rather than an error.
 */
#include "app/HxBatchReply.h"
#include "connection/HxBatch.h"

#include <gtest/gtest.h>

TEST(HxBatchReply, ReadsOperationStatusAndValueOfTheFirstMessage)
{
    const struct
    {
        const char* first;
        bool wellFormed;
        HxBatchOps op;
        int status;
        // Reads -1 when the first message carries no value bytes.
        int value;
    } cases[] = {
        // F0 00 01 55 14 01 op status [V] F7
        {"F0 00 01 55 14 01 19 04 00 00 00 00 07 F7", true, HxBatchOps::WriteResult, 4, 7},
        {"F0 00 01 55 14 01 17 01 F7", true, HxBatchOps::FetchDone, 1, -1},
        // Too short for a status: the status reads as the illegal operation.
        {"F0 00 01 55 14 01 08 F7", true, HxBatchOps::BatchBusy, 28, -1},
        {"F0 00 01 55 14 01", false, HxBatchOps::IllegalOp, 28, -1},
        // A pedal's own message is no batch reply, whatever its length.
        {"F0 00 01 55 12 01 19 04 00 00 00 00 07 F7", true, HxBatchOps::IllegalOp, 28, -1},
    };
    for (const auto& c : cases) {
        const HxBatchReply reply({HxMidiData(c.first)});
        EXPECT_EQ(reply.isWellFormed(), c.wellFormed) << c.first;
        EXPECT_EQ(reply.op(), c.op) << c.first;
        EXPECT_EQ(reply.status(), c.status) << c.first;
        EXPECT_EQ(reply.value(), c.value) << c.first;
        EXPECT_TRUE(reply.rest().isEmpty()) << c.first;
    }
    // An empty list may be passed too: it is not well formed, and its op reads as the illegal one.
    const HxBatchReply none({});
    EXPECT_FALSE(none.isWellFormed());
    EXPECT_EQ(none.op(), HxBatchOps::IllegalOp);
}

TEST(HxBatchReply, TheMessagesAfterTheFirstGiveValuesAndTextOrTheirDefaults)
{
    const HxMidiData preset("F0 00 01 55 12 03 62 01 F7");
    const HxBatchReply reply({makeBatchStatusMsg(HxBatchOps::FetchProgress, HxBatchStatus::Done),
                              preset, makeBatchValueMsg(12),
                              makeBatchTextMsg(QStringLiteral("Looking"))});
    ASSERT_EQ(reply.rest().size(), 3);
    EXPECT_EQ(reply.rest().first(), preset);
    EXPECT_TRUE(reply.hasStatus(HxBatchStatus::Done));
    // Index 1 is the third message of the list, since the first is left out of the count.
    EXPECT_EQ(reply.restValue(1, -1), 12);
    EXPECT_EQ(reply.restValue(0, -1), -1) << "a preset carries no value";
    EXPECT_EQ(reply.restValue(3, 5), 5) << "past the end";
    EXPECT_EQ(reply.restValue(-1, 5), 5);
    EXPECT_EQ(reply.restText(2, QStringLiteral("none")), QStringLiteral("Looking"));
    EXPECT_EQ(reply.restText(0, QStringLiteral("none")), QStringLiteral("none"));
    EXPECT_EQ(reply.restText(9, QStringLiteral("none")), QStringLiteral("none"));
    // A text message with nothing between its op and F7 has an empty text, so the default is not
    // used.
    EXPECT_EQ(HxBatchReply::text(HxMidiData("F0 00 01 55 14 01 0A F7"), QStringLiteral("x")),
              QString());
}
