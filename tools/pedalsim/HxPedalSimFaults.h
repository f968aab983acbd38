#pragma once

#include <QString>

/// Picks occurrences of one kind of event, counted from 1 for each run: the
/// nth and the count - 1 after it (count -1: every one from the nth on), and
/// every every-th one. Both parts may be set; a default pick picks nothing.
struct HxPedalFaultPick
{
    int nth = 0;
    int count = 1;
    int every = 0;

    bool isSet() const { return nth > 0 || every > 0; }
    bool picks(int occurrence) const;

    static HxPedalFaultPick only(int n) { return {n, 1, 0}; }
    static HxPedalFaultPick range(int first, int count) { return {first, count, 0}; }
    static HxPedalFaultPick from(int first) { return {first, -1, 0}; }
    static HxPedalFaultPick everyNth(int n) { return {0, 1, n}; }
    static HxPedalFaultPick all() { return {1, -1, 0}; }

    /// "3" the third, "3-5" the third to fifth, "3-" from the third on,
    /// "*4" every fourth, "all". False for any other text.
    static bool parse(const QString& text, HxPedalFaultPick* pick);
};

/// The faults a stand-in pedal injects in one run. Each pick counts its own
/// events from the moment the faults are set.
struct HxPedalSimFaults
{
    /// Counted over every message the pedal would send in answer.
    HxPedalFaultPick drop;
    /// Counted like drop: the picked answers go out lateMs after the request,
    /// meant to land after the requester gave up and while its resend is under way.
    HxPedalFaultPick late;
    int lateMs = 1050;
    /// Every answer waits this long before it goes out (late ones wait lateMs instead).
    int replyDelayMs = 0;
    /// Counted like drop: an unasked notice goes out just before the picked answers.
    HxPedalFaultPick noticeBefore;

    /// Counted over preset read requests (edit buffer included).
    HxPedalFaultPick refuseRead;
    /// Read refusals as header 47 F7 instead of header 67 nh nl 47 F7.
    bool shortReadRefusal = false;
    /// Counted over 650-byte preset writes.
    HxPedalFaultPick refuseWrite;
    /// Counted over compact read replies: the checksum byte is wrong.
    HxPedalFaultPick corruptChecksum;
    /// Counted over read replies and write acknowledgements together: the
    /// answer is the one for the preset before the one asked for (a read
    /// reply carries that preset whole, an acknowledgement its number).
    HxPedalFaultPick wrongNumber;
    /// Counted over serial-number writes.
    HxPedalFaultPick refuseSerialWrite;
    /// Counted over segment checksum requests: the picked ones go unanswered.
    HxPedalFaultPick ignoreChecksum;

    /// After this many messages addressed to it the pedal answers and applies
    /// nothing more; 0 never.
    int silentAfter = 0;
};
