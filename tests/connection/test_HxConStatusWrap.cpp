/*
 * Checks how a state rewrites outgoing channel messages into the pedal's own sysex. The state
 * takes the product byte from the identity it was given, puts it in the header and follows it with
 * a kind byte and the message's data bytes. Messages that it does not wrap come back unchanged.
 */
#include "connection/HxConStatus.h"
#include "devices/HxDeviceConnection.h"

#include <gtest/gtest.h>

namespace {

HxDeviceIdentity identityOf(const char* reply)
{
    HxDeviceConnection con;
    con.setIdentityFromReply(HxMidiData(reply));
    return con.identity();
}

TEST(HxConStatusWrap, ChannelMessagesInThePedalsSysexForm)
{
    struct Case
    {
        const char* identity;
        const char* in;
        const char* out;
    };
    const char* drevon = "F0 7E 00 06 02 00 01 55 12 00 01 00 30 31 38 34 F7";
    const char* ostrel = "F0 7E 05 06 02 00 01 55 12 00 03 00 30 31 34 34 F7";
    // Kinds B, 9, 8 and C become 30, 31, 32 and 33. The channel is dropped: B5 0E 40 gives 30 0E
    // 40 behind the header, although this pedal's identity has channel 0.
    const Case cases[] = {
        {drevon, "B5 0E 40", "F0 00 01 55 12 01 30 0E 40 F7"},
        {drevon, "B0 00 00", "F0 00 01 55 12 01 30 00 00 F7"},
        {drevon, "95 3C 7F", "F0 00 01 55 12 01 31 3C 7F F7"},
        {drevon, "85 3C 00", "F0 00 01 55 12 01 32 3C 00 F7"},
        {drevon, "C0 07", "F0 00 01 55 12 01 33 07 F7"},
        {ostrel, "CF 7F", "F0 00 01 55 12 03 33 7F F7"},
        {ostrel, "B3 10 40", "F0 00 01 55 12 03 30 10 40 F7"},
        // Not wrapped: sysex, other channel messages, nothing at all.
        {drevon, "F0 00 01 55 12 01 6B 7F 00 F7", "F0 00 01 55 12 01 6B 7F 00 F7"},
        {drevon, "E0 00 40", "E0 00 40"},
        {drevon, "A0 3C 10", "A0 3C 10"},
        {drevon, "D0 10", "D0 10"},
        {drevon, "", ""},
        // Too short for their kind: sent as they are, never read past their end.
        {drevon, "B0 0E", "B0 0E"},
        {drevon, "90", "90"},
        {drevon, "C0", "C0"},
    };
    for (const Case& c : cases) {
        // A fresh state for each case, so no identity carries over from the one before.
        HxConStatus stat;
        stat.setDeviceIdentity(identityOf(c.identity));
        EXPECT_EQ(stat.wrapOutgoing(HxMidiData(c.in)).toHexString(' '), QLatin1String(c.out))
            << c.in;
    }
}

TEST(HxConStatusWrap, WithoutIdentityNothingIsWrapped)
{
    HxConStatus stat;
    // The header's product byte comes from the identity, so without one the message passes through
    // as it is.
    EXPECT_EQ(stat.wrapOutgoing(HxMidiData("B0 0E 40")), HxMidiData("B0 0E 40"));
}

} // namespace
