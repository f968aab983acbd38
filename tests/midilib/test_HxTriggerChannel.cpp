/*
 * Pushes MIDI messages into a HxTriggerChannel and checks what wait and take then report. The
 * single-threaded tests pin the pattern matching, the time-out, the queue limit and the reset done
 * by setPattern. The last test runs a second thread that pushes while the main one waits. A true
 * result from wait leaves the message queued, so take still has to fetch it.
 */
#include "midilib/HxTriggerChannel.h"
#include "tests/midilib/HxMidiDataTestSupport.h"
#include "tests/support/LogCapture.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Holds F0 7E 00 06 02 at its start, so it fits "F07E..0602" with 00 in the open byte, and fits
// "F0" and "F07E" too.
const HxMidiData identityReply = fromHex("F07E000602000155120001003031383437F7");

TEST(HxTriggerChannel, PatternsAreNormalisedAndMatchedCaseInsensitively)
{
    struct Case
    {
        const char* pattern;
        const char* message;
        bool matches;
    };
    // Two dots stand for one byte of any value. The fourth row fails on its last byte, 01 against
    // 02, and the fifth matches although F0 comes second, so a match need not begin at the first
    // byte.
    const Case cases[] = {
        {"F07E..0602", "F07E00060200015512F7", true},
        {"f0 7e .. 06 02", "F07E00060200015512F7", true},
        {"0xF0 0x7E", "F07E7F0601F7", true},
        {"F07E..0602", "F07E7F0601F7", false},
        {"F0 00 01 55", "00F0000155F7", true},
    };
    for (const Case& c : cases) {
        HxTriggerChannel channel(QString::fromLatin1(c.pattern));
        EXPECT_EQ(fromHex(c.message).matches(channel.pattern(), false), c.matches) << c.pattern;
    }
    EXPECT_EQ(HxTriggerChannel("0xF0 0x7E").pattern().pattern(), QStringLiteral("F07E"));
}

TEST(HxTriggerChannel, ReplyQueuedBeforeWaitIsFoundAtOnce)
{
    HxTriggerChannel channel("F07E..0602");
    channel.push(identityReply);
    // A lost reply would show as the full minute's wait and a false result.
    EXPECT_TRUE(channel.wait(60000));
    HxMidiData out;
    ASSERT_TRUE(channel.take(out));
    EXPECT_EQ(out, identityReply);
    EXPECT_FALSE(channel.take(out));
}

TEST(HxTriggerChannel, TimeOutThenLaterMessageIsStillQueued)
{
    HxTriggerChannel channel("F07E..0602");
    QElapsedTimer timer;
    // Started before the wait, so the elapsed time covers all of it and a wait that returns early
    // fails the check.
    timer.start();
    EXPECT_FALSE(channel.wait(60));
    EXPECT_GE(timer.elapsed(), 60);

    channel.push(identityReply);
    // A zero time-out still succeeds, because the message is already queued.
    EXPECT_TRUE(channel.wait(0));
    HxMidiData out;
    EXPECT_TRUE(channel.take(out));
    EXPECT_EQ(out, identityReply);
}

TEST(HxTriggerChannel, TakeOnEmptyLeavesOutUnchanged)
{
    HxTriggerChannel channel("F0");
    HxMidiData out = fromHex("F0112233F7");
    EXPECT_FALSE(channel.take(out));
    EXPECT_EQ(out, fromHex("F0112233F7"));
}

TEST(HxTriggerChannel, OverflowKeepsTheFirstTwoHundred)
{
    HxTriggerChannel channel("F0");
    LogCapture log;
    for (int i = 0; i < 201; ++i) {
        // Each message carries its own number in two 7-bit parts: 200 becomes 72 and 1, read back
        // below as 72 + 1 * 128.
        HxMidiData md(QByteArray::fromHex("F0"));
        md.appendNum(static_cast<quint32>(i % 128));
        md.appendNum(static_cast<quint32>(i / 128));
        EXPECT_TRUE(channel.push(md));
    }
    // The 201st push returns true and is counted, yet its message is dropped: take yields numbers
    // 0 to 199 and then fails.
    EXPECT_EQ(channel.pushCount(), 201);
    const QStringList lines = log.texts();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("HxTriggerChannel Overflow: ")));
    EXPECT_TRUE(lines.first().endsWith(QLatin1Char('\n')));

    HxMidiData out;
    for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(channel.take(out));
        EXPECT_EQ(out.at(1) + out.at(2) * 128, i);
    }
    EXPECT_FALSE(channel.take(out));
}

TEST(HxTriggerChannel, SetPatternRearmsWithEmptyQueue)
{
    HxTriggerChannel channel("F07E");
    channel.push(identityReply);
    // Must drop the message queued under the old pattern, or a later take would return a reply to
    // an earlier request.
    channel.setPattern("F0 00 01 55");
    HxMidiData out;
    EXPECT_FALSE(channel.take(out));
    EXPECT_EQ(channel.pattern().pattern(), QStringLiteral("F0000155"));
}

// A push landing between the waiter's look at the queue and its sleep must
// still wake it: every round has to end with a message, never a time-out.
TEST(HxTriggerChannel, PushRacingTheWaitIsNeverLost)
{
    constexpr int rounds = 2000;
    HxTriggerChannel channel("F0");
    // Starts at -1 so that the pusher spins until the main thread opens round 0.
    std::atomic<int> round{-1};
    std::thread pusher([&] {
        for (int r = 0; r < rounds; ++r) {
            while (round.load() < r) {
                std::this_thread::yield();
            }
            channel.push(identityReply);
        }
    });
    int timeouts = 0;
    for (int r = 0; r < rounds && timeouts == 0; ++r) {
        round.store(r);
        // Far longer than a push takes; a lost wake-up ends the loop here.
        if (!channel.wait(1000)) {
            ++timeouts;
        }
        HxMidiData out;
        EXPECT_TRUE(channel.take(out)) << "round " << r;
    }
    // Lets the pusher run through its remaining rounds after an early exit; without it the join
    // would hang.
    round.store(rounds);
    pusher.join();
    EXPECT_EQ(timeouts, 0);
}

} // namespace
