/*
 * Checks how HxMidiIdentity reads a MIDI identity reply into maker, family, member, version and
 * channel, and how maker names are looked up. Tests feed replies as hex text, gather the results
 * into one Fields value and compare that with the expected one, so a change in one field cannot
 * hide behind another. Other tests cover what a record keeps when a message is not a reply or is
 * cut short, and what survives copying and clearing. The last group checks the table of maker ids
 * for its size, its repeated rows and its stability under lookups.
 */
#include <gtest/gtest.h>

#include <QObject>
#include <QSet>

#include "midilib/HxMidiIdentity.h"

namespace {

// Returns a std::string so that a failed comparison prints readable hex. An empty record gives an
// empty string.
std::string hex(const HxMidiData& md)
{
    return md.toHexString(' ').toStdString();
}

std::string str(const QString& s)
{
    return s.toStdString();
}

// Every field at once, so a case shows all that differs.
struct Fields
{
    std::string id;
    // Either 1 or 3. It is 1 even for an empty record, so it cannot be used to tell whether a
    // reply was parsed.
    int idLength;
    std::string family;
    std::string member;
    std::string versionText;
    int versionNumber;
    // Counted from 0 as in the message; toString prints it counted from 1.
    int channel;
    // F0, the maker id, then the first byte of the family and the first byte of the member. For id
    // 41, family 12 34 and member 56 78 that is F0 41 12 56.
    std::string header;
    std::string headerF7;
};

// The values are matched to Fields by position, so the order here must follow the order of its
// declarations. Several neighbours share a type, and swapping them would still compile.
Fields fieldsOf(const HxMidiIdentity& identity)
{
    return {hex(identity.manufacturerId()),
            identity.idLength(),
            hex(identity.family()),
            hex(identity.member()),
            str(identity.versionText()),
            identity.versionNumber(),
            identity.channel(),
            hex(identity.header()),
            hex(identity.headerF7())};
}

// Separate non-fatal checks let one run report every field that differs, each with the name of its
// case.
void expectFields(const Fields& actual, const Fields& expected, const char* name)
{
    EXPECT_EQ(actual.id, expected.id) << name;
    EXPECT_EQ(actual.idLength, expected.idLength) << name;
    EXPECT_EQ(actual.family, expected.family) << name;
    EXPECT_EQ(actual.member, expected.member) << name;
    EXPECT_EQ(actual.versionText, expected.versionText) << name;
    EXPECT_EQ(actual.versionNumber, expected.versionNumber) << name;
    EXPECT_EQ(actual.channel, expected.channel) << name;
    EXPECT_EQ(actual.header, expected.header) << name;
    EXPECT_EQ(actual.headerF7, expected.headerF7) << name;
}

// What a record holds before any full reply, and again after clear().
const Fields kEmpty = {"", 1, "", "", "", 0, 0, "", ""};

} // namespace

// A reply is F0 7E, channel, 06 02, maker id, two family bytes, two member bytes and four version
// characters. A maker id that begins with 00 is three bytes long, which moves what follows by two
// places. The closing F7 is not needed for a result.
TEST(HxMidiIdentity, ParsesReplies)
{
    struct Case
    {
        const char* name;
        const char* reply;
        Fields fields;
        // An id missing from the table is named by its key in hex without leading zeros, so 00 02
        // 7F gives "unknown 27F". A three-byte id 00 00 0E must give "unknown E" and not the name
        // stored for the one-byte id 0E.
        const char* manufacturer;
        // Both bytes of the member code count: 01 00 is a known product, but 01 01 is "Unknown"
        // although the header is the same.
        const char* product;
        // The row for a pedal in boot code expects a shorter form with just a label and the
        // version; the others expect the full identity line.
        const char* text;
    };
    const Case cases[] = {
        {"Drevon",
         "F0 7E 00 06 02 00 01 55 12 00 01 00 30 31 38 34 F7",
         {"00 01 55", 3, "12 00", "01 00", "0.1.8.4", 184, 0, "F0 00 01 55 12 01",
          "F0 00 01 55 12 01 F7"},
         "Velmari",
         "Drevon",
         "Identity: 000155 (Velmari) Drevon 1200 0100 0.1.8.4 Midi Channel: 1"},
        {"Kelvane on channel 4",
         "F0 7E 03 06 02 00 01 55 12 00 02 00 30 31 33 34 F7",
         {"00 01 55", 3, "12 00", "02 00", "0.1.3.4", 134, 3, "F0 00 01 55 12 02",
          "F0 00 01 55 12 02 F7"},
         "Velmari",
         "Kelvane",
         "Identity: 000155 (Velmari) Kelvane 1200 0200 0.1.3.4 Midi Channel: 4"},
        {"Ostrel on channel 16",
         "F0 7E 0F 06 02 00 01 55 12 00 03 00 30 31 34 34 F7",
         {"00 01 55", 3, "12 00", "03 00", "0.1.4.4", 144, 15, "F0 00 01 55 12 03",
          "F0 00 01 55 12 03 F7"},
         "Velmari",
         "Ostrel",
         "Identity: 000155 (Velmari) Ostrel 1200 0300 0.1.4.4 Midi Channel: 16"},
        {"one-byte id",
         "F0 7E 05 06 02 41 12 34 56 78 31 32 33 34 F7",
         {"41", 1, "12 34", "56 78", "1.2.3.4", 1234, 5, "F0 41 12 56", "F0 41 12 56 F7"},
         "Roland Corporation",
         "Unknown",
         "Identity: 41 (Roland Corporation) Unknown 1234 5678 1.2.3.4 Midi Channel: 6"},
        {"unknown member of the family",
         "F0 7E 00 06 02 00 01 55 12 00 04 00 30 31 38 34 F7",
         {"00 01 55", 3, "12 00", "04 00", "0.1.8.4", 184, 0, "F0 00 01 55 12 04",
          "F0 00 01 55 12 04 F7"},
         "Velmari",
         "Unknown",
         "Identity: 000155 (Velmari) Unknown 1200 0400 0.1.8.4 Midi Channel: 1"},
        {"member code high byte set",
         "F0 7E 00 06 02 00 01 55 12 00 01 01 30 31 38 34 F7",
         {"00 01 55", 3, "12 00", "01 01", "0.1.8.4", 184, 0, "F0 00 01 55 12 01",
          "F0 00 01 55 12 01 F7"},
         "Velmari",
         "Unknown",
         "Identity: 000155 (Velmari) Unknown 1200 0101 0.1.8.4 Midi Channel: 1"},
        {"other family of the maker",
         "F0 7E 00 06 02 00 01 55 13 00 01 00 30 31 38 34 F7",
         {"00 01 55", 3, "13 00", "01 00", "0.1.8.4", 184, 0, "F0 00 01 55 13 01",
          "F0 00 01 55 13 01 F7"},
         "Velmari",
         "Unknown",
         "Identity: 000155 (Velmari) Unknown 1300 0100 0.1.8.4 Midi Channel: 1"},
        {"pedal in boot code",
         "F0 7E 00 06 02 00 01 55 02 00 02 00 31 30 30 30 F7",
         {"00 01 55", 3, "02 00", "02 00", "1.0.0.0", 1000, 0, "F0 00 01 55 02 02",
          "F0 00 01 55 02 02 F7"},
         "Velmari",
         "Unknown",
         "Velmari BC, v1.0.0.0"},
        {"non-digit version characters count 0",
         "F0 7E 00 06 02 00 01 55 12 00 01 00 42 30 38 35 F7",
         {"00 01 55", 3, "12 00", "01 00", "B.0.8.5", 85, 0, "F0 00 01 55 12 01",
          "F0 00 01 55 12 01 F7"},
         "Velmari",
         "Drevon",
         "Identity: 000155 (Velmari) Drevon 1200 0100 B.0.8.5 Midi Channel: 1"},
        {"European three-byte id",
         "F0 7E 00 06 02 00 20 1F 01 00 02 00 30 30 30 31 F7",
         {"00 20 1F", 3, "01 00", "02 00", "0.0.0.1", 1, 0, "F0 00 20 1F 01 02",
          "F0 00 20 1F 01 02 F7"},
         "TC Electronics",
         "Unknown",
         "Identity: 00201F (TC Electronics) Unknown 0100 0200 0.0.0.1 Midi Channel: 1"},
        {"three-byte id not in the table",
         "F0 7E 00 06 02 00 02 7F 01 00 02 00 30 30 30 31 F7",
         {"00 02 7F", 3, "01 00", "02 00", "0.0.0.1", 1, 0, "F0 00 02 7F 01 02",
          "F0 00 02 7F 01 02 F7"},
         "unknown 27F",
         "Unknown",
         "Identity: 00027F (unknown 27F) Unknown 0100 0200 0.0.0.1 Midi Channel: 1"},
        // 00 00 0E would key as the one-byte id 0E (Ensoniq); it is not that company.
        {"three-byte id 00 00 xx",
         "F0 7E 00 06 02 00 00 0E 01 00 02 00 30 30 30 31 F7",
         {"00 00 0E", 3, "01 00", "02 00", "0.0.0.1", 1, 0, "F0 00 00 0E 01 02",
          "F0 00 00 0E 01 02 F7"},
         "unknown E",
         "Unknown",
         "Identity: 00000E (unknown E) Unknown 0100 0200 0.0.0.1 Midi Channel: 1"},
        {"one-byte id not in the table",
         "F0 7E 00 06 02 60 01 00 02 00 30 30 30 31 F7",
         {"60", 1, "01 00", "02 00", "0.0.0.1", 1, 0, "F0 60 01 02", "F0 60 01 02 F7"},
         "unknown 60",
         "Unknown",
         "Identity: 60 (unknown 60) Unknown 0100 0200 0.0.0.1 Midi Channel: 1"},
        // Long enough for the version bytes even without the closing F7.
        {"shortest full one-byte reply",
         "F0 7E 01 06 02 41 12 34 56 78 31 32 33 34",
         {"41", 1, "12 34", "56 78", "1.2.3.4", 1234, 1, "F0 41 12 56", "F0 41 12 56 F7"},
         "Roland Corporation",
         "Unknown",
         "Identity: 41 (Roland Corporation) Unknown 1234 5678 1.2.3.4 Midi Channel: 2"},
        {"shortest full three-byte reply",
         "F0 7E 00 06 02 00 01 55 12 00 01 00 30 31 38 34",
         {"00 01 55", 3, "12 00", "01 00", "0.1.8.4", 184, 0, "F0 00 01 55 12 01",
          "F0 00 01 55 12 01 F7"},
         "Velmari",
         "Drevon",
         "Identity: 000155 (Velmari) Drevon 1200 0100 0.1.8.4 Midi Channel: 1"},
    };
    for (const Case& c : cases) {
        const HxMidiData reply(c.reply);
        const HxMidiIdentity identity(reply);
        expectFields(fieldsOf(identity), c.fields, c.name);
        EXPECT_FALSE(identity.isEmpty()) << c.name;
        EXPECT_EQ(str(identity.manufacturerName()), c.manufacturer) << c.name;
        EXPECT_EQ(str(identity.productName()), c.product) << c.name;
        EXPECT_EQ(str(identity.toString()), c.text) << c.name;
        EXPECT_EQ(identity.headerMessage(), identity.header()) << c.name;
        // The original message is kept alongside the decoded fields.
        EXPECT_EQ(identity.reply(), reply) << c.name;
    }
}

TEST(HxMidiIdentity, CodesAndProductKey)
{
    const HxMidiIdentity oneByte(HxMidiData("F0 7E 05 06 02 41 12 34 56 78 31 32 33 34 F7"));
    // The id functions return the first byte alone. The code functions combine both bytes with the
    // low one first, so 12 34 is 0x3412.
    EXPECT_EQ(oneByte.familyId(), 0x12);
    EXPECT_EQ(oneByte.familyCode(), 0x12 + 0x34 * 256);
    EXPECT_EQ(oneByte.memberId(), 0x56);
    EXPECT_EQ(oneByte.memberCode(), 0x56 + 0x78 * 256);

    const char* const replies[] = {
        "F0 7E 00 06 02 00 01 55 12 00 01 00 30 31 38 34 F7",
        "F0 7E 00 06 02 00 01 55 12 00 02 00 30 31 33 34 F7",
        "F0 7E 00 06 02 00 01 55 12 00 03 00 30 31 34 34 F7",
    };
    // Family id in the upper half and member id in the lower: 0x12 << 16 | 1 gives 0x120001.
    const quint32 keys[] = {0x120001, 0x120002, 0x120003};
    for (int i = 0; i < 3; ++i) {
        const HxMidiIdentity identity{HxMidiData(replies[i])};
        EXPECT_EQ(quint32(identity.familyId()) << 16 | identity.memberId(), keys[i]);
        EXPECT_EQ(identity.familyCode(), 0x12);
        // The second member byte is 00 in these replies, so the code equals its first byte.
        EXPECT_EQ(identity.memberCode(), i + 1);
    }
}

TEST(HxMidiIdentity, EmptyRecord)
{
    const HxMidiIdentity identity;
    expectFields(fieldsOf(identity), kEmpty, "default");
    EXPECT_TRUE(identity.isEmpty());
    EXPECT_TRUE(identity.reply().isEmpty());
    EXPECT_EQ(identity.familyId(), 0);
    EXPECT_EQ(identity.familyCode(), 0);
    EXPECT_EQ(identity.memberId(), 0);
    EXPECT_EQ(identity.memberCode(), 0);
    // With no id at all the name is plain "unknown" with no number behind it, and the product
    // fallback is spelled with a capital.
    EXPECT_EQ(str(identity.manufacturerName()), "unknown");
    EXPECT_EQ(str(identity.productName()), "Unknown");
}

// Messages that are not replies, or are shorter than 13 bytes, must be ignored completely: no
// field changes and the stored reply stays. Two of the rows are long enough and fail on their
// content alone.
TEST(HxMidiIdentity, IgnoresWhatIsNotAFullReply)
{
    const char* const used = "F0 7E 05 06 02 41 12 34 56 78 31 32 33 34 F7";
    const Fields usedFields = {"41", 1, "12 34",       "56 78",         "1.2.3.4",
                               1234, 5, "F0 41 12 56", "F0 41 12 56 F7"};
    struct Case
    {
        const char* name;
        const char* message;
    };
    const Case cases[] = {
        {"empty", ""},
        {"identity request", "F0 7E 00 06 01 F7"},
        {"pedal message", "F0 00 01 55 12 01 60 00 00 00 00 00 00 00 00 F7"},
        {"12-byte reply", "F0 7E 05 06 02 41 12 34 56 78 31 F7"},
        {"other universal sub-id", "F0 7E 00 06 03 00 01 55 12 00 01 00 30 31 38 34 F7"},
    };
    for (const Case& c : cases) {
        const HxMidiData message(c.message);
        // A fresh record shows that nothing is set; the filled one below shows that nothing is
        // cleared.
        HxMidiIdentity fresh;
        fresh.parse(message);
        expectFields(fieldsOf(fresh), kEmpty, c.name);
        EXPECT_TRUE(fresh.reply().isEmpty()) << c.name;

        // The braces matter: with parentheses, this line would declare a function taking a
        // parameter called used.
        HxMidiIdentity identity{HxMidiData(used)};
        identity.parse(message);
        expectFields(fieldsOf(identity), usedFields, c.name);
        EXPECT_EQ(identity.reply(), HxMidiData(used)) << c.name;
    }
}

// The version needs 16 bytes of message for a three-byte id and 14 for a one-byte id, and these
// rows are one byte short of that. Unlike the 12-byte reply above, they are recognised as replies,
// so the id length and the stored message do change.
TEST(HxMidiIdentity, ReplyTooShortForItsVersionSetsOnlyLengthAndReply)
{
    struct Case
    {
        const char* name;
        const char* message;
        int idLength;
    };
    const Case cases[] = {
        {"15-byte three-byte-id reply", "F0 7E 00 06 02 00 01 55 12 00 01 00 30 31 F7", 3},
        {"13-byte one-byte-id reply", "F0 7E 00 06 02 7E 12 00 01 00 30 31 F7", 1},
    };
    for (const Case& c : cases) {
        const HxMidiData message(c.message);
        HxMidiIdentity fresh;
        fresh.parse(message);
        // Empty apart from the id length, and isEmpty() still reports true even though reply() is
        // not empty.
        Fields expected = kEmpty;
        expected.idLength = c.idLength;
        expectFields(fieldsOf(fresh), expected, c.name);
        EXPECT_TRUE(fresh.isEmpty()) << c.name;
        EXPECT_EQ(fresh.reply(), message) << c.name;

        // Fields of an earlier reply stay: they are overwritten only by a full reply.
        HxMidiIdentity used{HxMidiData("F0 7E 05 06 02 41 12 34 56 78 31 32 33 34 F7")};
        used.parse(message);
        // After a short reply the record is mixed: for the first row the id is still the one-byte
        // 41 while idLength already says 3, and reply() no longer matches the decoded fields.
        expectFields(fieldsOf(used),
                     {"41", c.idLength, "12 34", "56 78", "1.2.3.4", 1234, 5, "F0 41 12 56",
                      "F0 41 12 56 F7"},
                     c.name);
        EXPECT_EQ(used.reply(), message) << c.name;
    }
}

TEST(HxMidiIdentity, ReplyKeepsItsReceiptDetails)
{
    HxMidiData reply("F0 7E 00 06 02 00 01 55 12 00 01 00 30 31 38 34 F7");
    QObject port;
    // Too large for 32 bits, so a timestamp narrowed on its way through the copies would be
    // noticed.
    reply.setTimestamp(1700000000123);
    reply.setSource(&port);
    reply.setTag(77);

    const HxMidiIdentity identity(reply);
    const HxMidiIdentity copy = identity;
    // Starts from a different reply so that anything assignment fails to replace would show.
    HxMidiIdentity assigned{HxMidiData("F0 7E 05 06 02 41 12 34 56 78 31 32 33 34 F7")};
    assigned = identity;
    // The list needs a single element type, so the pointer to the non-const record is cast to
    // match the other two.
    for (const HxMidiIdentity* id :
         {&identity, &copy, static_cast<const HxMidiIdentity*>(&assigned)}) {
        EXPECT_EQ(id->reply().timestamp(), 1700000000123);
        EXPECT_EQ(id->reply().source(), &port);
        EXPECT_EQ(id->reply().tag(), 77u);
        expectFields(fieldsOf(*id), fieldsOf(identity), "copy");
    }
    // Records built from the reply's bytes carry none of it.
    EXPECT_EQ(identity.header().timestamp(), 0);
    EXPECT_EQ(identity.manufacturerId().source(), nullptr);
}

TEST(HxMidiIdentity, ClearLeavesNothingOfTheOldReply)
{
    // Three-byte id and channel 4, so the id length and the channel both have to go back to their
    // defaults.
    HxMidiIdentity identity{HxMidiData("F0 7E 03 06 02 00 01 55 12 00 02 00 30 31 33 34 F7")};
    identity.clear();
    expectFields(fieldsOf(identity), kEmpty, "cleared");
    EXPECT_TRUE(identity.isEmpty());
    EXPECT_TRUE(identity.reply().isEmpty());
    EXPECT_EQ(str(identity.productName()), "Unknown");
}

// The row list may repeat an id, while the name table holds an id once: 304 rows with 5 repeats
// leave 299 names.
TEST(HxMidiManufacturerNames, PublishedListAsCounted)
{
    const auto& rows = midiManufacturerRows();
    ASSERT_EQ(rows.size(), 304u);
    int oneByte = 0;
    int threeByte = 0;
    for (const HxManufacturerRow& row : rows) {
        // Fatal, because the name is used as a C string right after this.
        ASSERT_NE(row.name, nullptr);
        EXPECT_GT(qstrlen(row.name), 0u) << row.id;
        // A one-byte id is its own key. A three-byte id 00 hh ll is keyed as hh * 256 + ll, so 00
        // 01 55 becomes 0x155. Both parts are 7-bit values, which is why bit 7 of the key must be
        // clear.
        if (row.id >= 0x01 && row.id <= 0x7F) {
            ++oneByte;
        } else if (row.id >= 0x100 && row.id <= 0x7F7F && (row.id & 0x80) == 0) {
            ++threeByte;
        } else {
            ADD_FAILURE() << "id out of range: " << std::hex << row.id;
        }
    }
    // The two counts add up to the 304 rows, so adding or removing a row means updating the
    // numbers here as well as the totals.
    EXPECT_EQ(oneByte, 76);
    EXPECT_EQ(threeByte, 228);

    const HxManufacturerNames_t& names = midiManufacturerNames();
    EXPECT_EQ(names.size(), 299);
    EXPECT_EQ(names.value(0x155), QByteArray("Velmari"));
    for (quint32 id : {0x7Du, 0x7Eu, 0x7Fu}) {
        EXPECT_TRUE(names.contains(id)) << id;
    }

    // Only 0x40..0x44 appear twice, each time with the same name.
    QHash<quint32, QByteArray> seen;
    QSet<quint32> repeated;
    for (const HxManufacturerRow& row : rows) {
        // The check comes before the insert, otherwise every row would look like a repeat.
        if (seen.contains(row.id)) {
            repeated.insert(row.id);
            EXPECT_EQ(seen.value(row.id), QByteArray(row.name)) << row.id;
        }
        seen.insert(row.id, row.name);
    }
    // Sets compare without regard to order, so a repeated id that is new or gone fails here,
    // wherever its row stands.
    EXPECT_EQ(repeated, (QSet<quint32>{0x40, 0x41, 0x42, 0x43, 0x44}));
}

// Three rows with one repeated id leave two names, and the row further down wins. The order of a
// table therefore decides which name is found.
TEST(HxMidiManufacturerNames, LaterRowReplacesEarlier)
{
    const std::vector<HxManufacturerRow> table = {
        {0x01, "First"}, {0x155, "Other"}, {0x01, "Second"}};
    const HxManufacturerNames_t names = loadManufacturerNames(table);
    EXPECT_EQ(names.size(), 2);
    EXPECT_EQ(names.value(0x01), QByteArray("Second"));
    EXPECT_EQ(names.value(0x155), QByteArray("Other"));
}

TEST(HxMidiManufacturerNames, LookupsNeverGrowTheTable)
{
    // Keeps the address to show that later calls return the same table and not a rebuilt one.
    const HxManufacturerNames_t* names = &midiManufacturerNames();
    for (const char* reply : {"F0 7E 00 06 02 00 02 7F 01 00 02 00 30 30 30 31 F7",
                              "F0 7E 00 06 02 60 01 00 02 00 30 30 30 31 F7",
                              "F0 7E 00 06 02 00 00 0E 01 00 02 00 30 30 30 31 F7"}) {
        // The name is thrown away; the call matters for what it might do to the table. Reading a
        // non-const QHash with operator[] inserts an entry for a missing key, and these ids have
        // no name to find.
        HxMidiIdentity{HxMidiData(reply)}.manufacturerName();
    }
    EXPECT_EQ(&midiManufacturerNames(), names);
    EXPECT_EQ(names->size(), 299);
}
