/*
 * Exercises the buffer that takes a 650-byte preset message apart, edits its fields and builds the
 * message again for three pedals. A typical test loads a factory preset, calls one setter and
 * compares the rebuilt presetSysex() with the original bytes, so that side effects on neighbouring
 * fields show up too. The checksum at byte 648 covers the 639 bytes from 9 on, and F7 closes the
 * message at 649. Refusals are checked through the return value, the captured log lines and what
 * remains stored afterwards. A LogCapture sees what is logged during its lifetime, so it is
 * created after the setup and before the call under test.
 */
#include <gtest/gtest.h>

#include "tests/devices/PedalBuffers.h"
#include "tests/support/LogCapture.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

namespace {

// The size is tested first so that at(648) is not reached on a shorter message.
bool checksumHolds(const HxMidiData& md)
{
    return md.size() == 650 && md.checksum(9, 639) == md.at(648);
}

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values) {
        out.append(static_cast<char>(v));
    }
    return out;
}

// Any product other than the first two is called Ostrel, so a further pedal needs a branch of its
// own here.
const char* pedalName(int product)
{
    return product == drevon ? "Drevon" : product == kelvane ? "Kelvane" : "Ostrel";
}

// Where the time the preset buffer writes lies in the 650-byte message.
int timeFieldOffset(int product)
{
    // Bytes 71 and 72 hold the two pot parameters on the pedals that have them, so their time
    // starts later, at 75.
    return product == drevon ? 71 : 75;
}

} // namespace

TEST(HxPresetBuffer, FactoryDefaultsLoadAndRebuildUnchanged)
{
    for (int product : {drevon, kelvane, ostrel}) {
        SCOPED_TRACE(pedalName(product));
        auto buffer = makePresetBuffer(product);
        EXPECT_TRUE(buffer->presetSysex().isEmpty());
        const HxMidiData preset = factoryPreset(product);
        ASSERT_TRUE(buffer->loadPreset(preset));
        EXPECT_EQ(buffer->presetSysex(), preset);
        // Loading what is already loaded is a shortcut that keeps everything.
        EXPECT_TRUE(buffer->loadPreset(preset));
        EXPECT_EQ(buffer->presetSysex(), preset);
    }
}

TEST(HxPresetBuffer, RefusesForeignAndBrokenPresets)
{
    const HxMidiData kelvanePreset = factoryPreset(kelvane);
    HxMidiData badChecksum = kelvanePreset;
    badChecksum[648] = (badChecksum.at(648) + 1) & 0x7F;
    HxMidiData noEox = kelvanePreset;
    noEox[649] = 0x00;
    // F7 is put back at the end of both resized messages. Without it they would fail for the
    // missing end byte and not for their length of 649 or 651.
    const HxMidiData shortPreset(kelvanePreset.mid(0, 648) + QByteArray(1, '\xF7'));
    const HxMidiData longPreset(kelvanePreset.mid(0, 649) + QByteArray(1, '\x00') +
                                QByteArray(1, '\xF7'));

    struct Case
    {
        const char* what;
        HxMidiData message;
        // A foreign or empty message is turned away before the stored preset is touched. The other
        // failures drop it, and presetSysex() is then empty.
        bool keepsStored;
        const char* category;
        const char* line;
    };
    const Case cases[] = {
        {"another pedal's preset", factoryPreset(drevon), true, "hxlib_dbg", "refused"},
        {"empty message", HxMidiData(), true, "hxlib_dbg", "refused"},
        {"wrong checksum", badChecksum, false, "hxlib_errors", "checksum Error"},
        {"no F7 at the end", noEox, false, "hxlib_dbg", "never saw EOX"},
        {"649 bytes", shortPreset, false, "hxlib_dbg", "packet size mismatch"},
        {"651 bytes", longPreset, false, "hxlib_dbg", "packet size mismatch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto buffer = makePresetBuffer(kelvane);
        // A good preset goes in first, otherwise keeping and dropping the stored message would
        // look the same.
        ASSERT_TRUE(buffer->loadPreset(kelvanePreset));
        LogCapture log(LogCapture::HxlibOn);
        EXPECT_FALSE(buffer->loadPreset(c.message));
        EXPECT_TRUE(log.has(c.category, QString::fromLatin1(c.line)))
            << log.lines().join('\n').toStdString();
        EXPECT_EQ(buffer->presetSysex(), c.keepsStored ? kelvanePreset : HxMidiData());
    }
}

TEST(HxPresetBuffer, ValidationNamesWhatIsWrong)
{
    const HxMidiData preset = factoryPreset(ostrel);
    HxMidiData badChecksum = preset;
    badChecksum[648] = (badChecksum.at(648) + 1) & 0x7F;
    struct Case
    {
        HxMidiData message;
        QString error;
    };
    // The order of the checks matters: the 649-byte message is also too short, yet the missing F7
    // is what gets reported. The short case has 100 + 1 bytes and the long one 650 + 10, both
    // ending in F7, so they get as far as the size check.
    const Case cases[] = {
        {preset, QString()},
        {HxMidiData(preset.mid(0, 649)), QStringLiteral("data does not contain EOX (F7) token")},
        {HxMidiData(preset.mid(0, 100) + QByteArray(1, '\xF7')),
         QStringLiteral("data is smaller than valid preset")},
        {HxMidiData(preset.bytes() + preset.mid(640)),
         QStringLiteral("data is larger than valid preset")},
        {badChecksum,
         QStringLiteral("data checksum mismatch: ") + badChecksum.toHexString(' ', 32)},
    };
    for (const Case& c : cases) {
        // Starts with old text to prove that a successful validation clears the error string.
        QString error = QStringLiteral("stale");
        EXPECT_EQ(HxPresetBufferBase::validatePreset(c.message, 650, 9, 639, 648, &error),
                  c.error.isEmpty());
        EXPECT_EQ(error, c.error);
    }
}

TEST(HxPresetBuffer, OutOfRangeKnobOrParameterRefusesThePreset)
{
    // Bit 7 does not count in the checksum, so the sum stays valid.
    for (int offset : {10, 25, 26, 41}) {
        SCOPED_TRACE(offset);
        HxMidiData preset = factoryPreset(ostrel);
        preset[offset] = preset.at(offset) | 0x80;
        ASSERT_TRUE(checksumHolds(preset));
        auto buffer = makePresetBuffer(ostrel);
        ASSERT_TRUE(buffer->loadPreset(factoryPreset(ostrel)));
        // Collects 33 values through the getters, because presetSysex() is empty after the refusal
        // and can't show whether the decoded fields changed.
        const auto snapshot = [&buffer] {
            std::vector<int> values{buffer->effectType()};
            for (int i = 0; i < 16; ++i) {
                values.push_back(buffer->getPresetKnobValue(i));
                values.push_back(buffer->effectParam(i));
            }
            return values;
        };
        const std::vector<int> before = snapshot();
        LogCapture log(LogCapture::HxlibOn);
        EXPECT_FALSE(buffer->loadPreset(preset));
        EXPECT_TRUE(log.has("hxlib_dbg", QStringLiteral("Preset contains data out-of-range")));
        // The stored message is dropped while the fields keep their old values, so loading has to
        // check the ranges before it copies anything into them.
        EXPECT_TRUE(buffer->presetSysex().isEmpty());
        EXPECT_EQ(snapshot(), before) << "a refused preset leaves the buffer as it was";
    }
}

TEST(HxPresetBuffer, ReloadsWhenTheBodyDriftedFromTheStoredMessage)
{
    auto buffer = makePresetBuffer(drevon);
    const HxMidiData preset = factoryPreset(drevon);
    ASSERT_TRUE(buffer->loadPreset(preset));
    // The edit changes the body but not the message kept from the load, so the shortcut for an
    // already loaded preset must not be taken. This needs a factory value other than 9 in byte 26.
    buffer->setEffectParam(0, 9);
    LogCapture log(LogCapture::HxlibOn);
    EXPECT_TRUE(buffer->loadPreset(preset));
    EXPECT_TRUE(log.has("hxlib_errors", QStringLiteral("Preset compare fail, reloading")));
    EXPECT_EQ(buffer->effectParam(0), preset.at(26));
}

// Every field the buffer edits, read from and written to the 650-byte form.
TEST(HxPresetBuffer, EveryParameterKindRoundTripsOnTheFactoryDefaults)
{
    using Set = std::function<void(HxPresetBufferBase&, int)>;
    using Get = std::function<int(const HxPresetBufferBase&)>;
    // One editable field: its byte in the message, and the setter and getter that should reach
    // exactly that byte. Two rows may share a byte, as the effect type and control 33 do.
    struct Kind
    {
        const char* what;
        int offset;
        Set set;
        Get get;
        bool potsOnly;
    };
    // Knob i lies at 10 + i, effect parameter i at 26 + i and EXP assignment i at 46 + i. Controls
    // from 40 on address the effect parameters: control 45 is parameter 5, which is byte 31.
    const Kind kinds[] = {
        {"effect type", 9, [](HxPresetBufferBase& b, int v) { b.setEffectType(v); },
         [](const HxPresetBufferBase& b) { return b.effectType(); }, false},
        {"knob 0", 10, [](HxPresetBufferBase& b, int v) { b.setPresetKnobValue(0, v); },
         [](const HxPresetBufferBase& b) { return int(b.getPresetKnobValue(0)); }, false},
        {"knob 15", 25, [](HxPresetBufferBase& b, int v) { b.setPresetKnobValue(15, v); },
         [](const HxPresetBufferBase& b) { return int(b.getPresetKnobValue(15)); }, false},
        {"effect parameter 0", 26, [](HxPresetBufferBase& b, int v) { b.setEffectParam(0, v); },
         [](const HxPresetBufferBase& b) { return int(b.effectParam(0)); }, false},
        {"effect parameter 15", 41, [](HxPresetBufferBase& b, int v) { b.setEffectParam(15, v); },
         [](const HxPresetBufferBase& b) { return int(b.effectParam(15)); }, false},
        {"control 2 (knob)", 12, [](HxPresetBufferBase& b, int v) { b.setControlValue(2, v); },
         [](const HxPresetBufferBase& b) { return int(b.getPresetKnobValue(2)); }, false},
        {"control 33 (type)", 9, [](HxPresetBufferBase& b, int v) { b.setControlValue(33, v); },
         [](const HxPresetBufferBase& b) { return b.effectType(); }, false},
        {"control 45 (parameter 5)", 31,
         [](HxPresetBufferBase& b, int v) { b.setControlValue(45, v); },
         [](const HxPresetBufferBase& b) { return int(b.effectParam(5)); }, false},
        {"EXP assignment 0", 46, [](HxPresetBufferBase& b, int v) { b.setExpAssignment(0, v); },
         [](const HxPresetBufferBase& b) { return int(b.expAssignment(0)); }, false},
        {"EXP assignment 15", 61, [](HxPresetBufferBase& b, int v) { b.setExpAssignment(15, v); },
         [](const HxPresetBufferBase& b) { return int(b.expAssignment(15)); }, false},
        {"pot parameter 0", 71, [](HxPresetBufferBase& b, int v) { b.setPotParam(0, v); },
         [](const HxPresetBufferBase& b) { return int(b.potParam(0)); }, true},
        {"pot parameter 1", 72, [](HxPresetBufferBase& b, int v) { b.setPotParam(1, v); },
         [](const HxPresetBufferBase& b) { return int(b.potParam(1)); }, true},
    };
    for (int product : {drevon, kelvane, ostrel}) {
        const HxMidiData preset = factoryPreset(product);
        for (const Kind& k : kinds) {
            // On a Drevon byte 71 begins the time field, so the pot rows don't apply to it.
            if (k.potsOnly && product == drevon) {
                continue;
            }
            SCOPED_TRACE(QStringLiteral("%1, %2").arg(pedalName(product), k.what).toStdString());
            auto buffer = makePresetBuffer(product);
            ASSERT_TRUE(buffer->loadPreset(preset));
            EXPECT_EQ(k.get(*buffer), preset.at(k.offset));

            // The result differs from the old value whatever that was, and stays within 0 to 11: 9
            // becomes 14 % 12 = 2, and 12 or more drops below 12. An unchanged value would let a
            // setter that does nothing pass.
            const int changed = (preset.at(k.offset) + 5) % 12;
            k.set(*buffer, changed);
            const HxMidiData rebuilt = buffer->presetSysex();
            ASSERT_TRUE(checksumHolds(rebuilt));
            EXPECT_EQ(rebuilt.at(k.offset), changed);
            // Stops before byte 648, since the checksum may change along with the edited field. A
            // setter that also altered a second field would fail here.
            for (int i = 0; i < 648; ++i) {
                if (i != k.offset) {
                    ASSERT_EQ(rebuilt.at(i), preset.at(i)) << "byte " << i;
                }
            }
            // A fresh buffer has no state from the edit, so the value can only come from the
            // rebuilt bytes.
            auto reread = makePresetBuffer(product);
            ASSERT_TRUE(reread->loadPreset(rebuilt));
            EXPECT_EQ(k.get(*reread), changed);
        }
    }
}

TEST(HxPresetBuffer, KnobValuesOutOfRange)
{
    auto buffer = makePresetBuffer(kelvane);
    ASSERT_TRUE(buffer->loadPreset(factoryPreset(kelvane)));
    {
        LogCapture log(LogCapture::HxlibOn);
        buffer->setPresetKnobValue(3, 200);
        EXPECT_TRUE(log.has("hxlib_errors", QStringLiteral("PotValue Out Of Range: 3 200")));
        // A value above the 7-bit range is not ignored or clamped to 127: the knob is set to 0.
        EXPECT_EQ(buffer->getPresetKnobValue(3), 0);
    }
    for (int index : {16, -1, 255}) {
        LogCapture log(LogCapture::HxlibOn);
        // 255 marks a bad index. It can't be mistaken for a knob position, as a loaded preset with
        // bit 7 set in a knob is refused.
        EXPECT_EQ(buffer->getPresetKnobValue(index), 255);
        EXPECT_TRUE(log.has(
            "hxlib_dbg",
            QStringLiteral("ERROR - getPresetKnobValue index out of range: %1").arg(index)));
    }
    // Taken after knob 3 was set to 0 above, so the comparison covers just the two writes with a
    // bad index.
    const HxMidiData before = buffer->presetSysex();
    buffer->setPresetKnobValue(16, 5);
    buffer->setPresetKnobValue(-1, 5);
    EXPECT_EQ(buffer->presetSysex(), before);
}

TEST(HxPresetBuffer, IndexesPastTheFieldsAreRefused)
{
    auto buffer = makePresetBuffer(ostrel);
    ASSERT_TRUE(buffer->loadPreset(factoryPreset(ostrel)));
    const HxMidiData before = buffer->presetSysex();
    LogCapture log(LogCapture::HxlibOn);
    // Without a range check the neighbours would be hit: in message terms effect parameter -1 is
    // byte 25, which is knob 15, and EXP assignment 16 is byte 62.
    for (int index : {-1, 16, 40, 255}) {
        EXPECT_EQ(buffer->effectParam(index), 255);
        EXPECT_EQ(buffer->expAssignment(index), 255);
        buffer->setEffectParam(index, 1);
        buffer->setExpAssignment(index, 1);
    }
    for (int pot : {-1, 2, 255}) {
        EXPECT_EQ(buffer->potParam(pot), 255);
        buffer->setPotParam(pot, 1);
    }
    // Controls 16..31 are not preset fields; control 56 would be parameter 16.
    for (int control : {-1, 16, 31, 56, 1000}) {
        buffer->setControlValue(control, 9);
    }
    EXPECT_EQ(buffer->presetSysex(), before);
    // The capture spans all the loops, so these two checks show that each text was logged at least
    // once, not once per index.
    EXPECT_TRUE(log.has("hxlib_errors", QStringLiteral("Effect parameter index out of range")));
    EXPECT_TRUE(log.has("hxlib_errors", QStringLiteral("EXP assignment index out of range")));
}

TEST(HxPresetBuffer, ControlValuesReachTheirFields)
{
    auto buffer = makePresetBuffer(drevon);
    ASSERT_TRUE(buffer->loadPreset(factoryPreset(drevon)));
    const HxMidiData before = buffer->presetSysex();
    buffer->setControlValue(20, 7);
    EXPECT_EQ(buffer->presetSysex(), before);
    // Control 35 sets the effect type just as control 33 does in the table of parameter kinds, and
    // 42 is effect parameter 42 - 40 = 2.
    buffer->setControlValue(35, 4);
    EXPECT_EQ(buffer->effectType(), 4);
    buffer->setControlValue(42, 9);
    EXPECT_EQ(buffer->effectParam(2), 9);
}

TEST(HxPresetBuffer, DrevonHasNoAssignablePots)
{
    auto buffer = makePresetBuffer(drevon);
    const HxMidiData preset = factoryPreset(drevon);
    ASSERT_TRUE(buffer->loadPreset(preset));
    EXPECT_EQ(buffer->assignablePotCount(), 0);
    for (int pot : {0, 1}) {
        EXPECT_EQ(buffer->potParam(pot), 255);
        // Must be ignored, as pot parameters 0 and 1 would fall on bytes 71 and 72, the start of
        // the Drevon's time.
        buffer->setPotParam(pot, 3);
    }
    EXPECT_EQ(buffer->presetSysex(), preset);
    EXPECT_EQ(makePresetBuffer(kelvane)->assignablePotCount(), 2);
    EXPECT_EQ(makePresetBuffer(ostrel)->assignablePotCount(), 2);
}

TEST(HxPresetBuffer, ExpAssignmentBlockWritesAtMostTwentyFourBytes)
{
    auto buffer = makePresetBuffer(kelvane);
    const HxMidiData preset = factoryPreset(kelvane);
    ASSERT_TRUE(buffer->loadPreset(preset));
    // Six bytes more than fit. The block fills bytes 45 to 68, and the bytes on both sides, 44
    // from the rounded time and 69, have to survive.
    buffer->setExpAssignmentBlock(QByteArray(30, '\x11'));
    HxMidiData rebuilt = buffer->presetSysex();
    EXPECT_EQ(rebuilt.mid(45, 24), QByteArray(24, '\x11'));
    EXPECT_EQ(rebuilt.at(44), preset.at(44));
    EXPECT_EQ(rebuilt.at(69), preset.at(69));

    buffer->setExpAssignmentBlock(bytes({1, 2, 3}));
    rebuilt = buffer->presetSysex();
    // A shorter block replaces its own length and leaves the rest: the fourth byte is still 0x11
    // from the first call.
    EXPECT_EQ(rebuilt.mid(45, 4), bytes({1, 2, 3, 0x11}));
    // The block begins one byte before EXP assignment 0, so that assignment is the second byte
    // given, not the first.
    EXPECT_EQ(buffer->expAssignment(0), 2);
}

TEST(HxPresetBuffer, TimeIsWrittenInThePedalsOwnForm)
{
    struct Case
    {
        int product;
        float time;
        // The exact time as 7-bit groups, highest first. Kelvane and Drevon split the 32 float
        // bits into five groups. The Ostrel has three groups for a whole number with the fraction
        // cut off: 2620.6 gives 0x14 * 128 + 0x3C = 2620.
        QByteArray timeField;
        // The time rounded to a whole number in two 7-bit bytes at 43: 319.1077 gives 2 * 128 + 63
        // = 319, and 2620.6 gives 2621. The largest value it can hold is 16383.
        QByteArray rounded;
    };
    // The Kelvane default's time, 319.1077 to seven digits.
    float kelvaneTime = 0.0f;
    const quint32 kelvaneBits = 0x439F8DCBu;
    // Copies the bit pattern so that the expected septets match to the last bit, without depending
    // on how a decimal literal is rounded.
    std::memcpy(&kelvaneTime, &kelvaneBits, sizeof kelvaneTime);
    const Case cases[] = {
        {kelvane, kelvaneTime, bytes({0x04, 0x1C, 0x7E, 0x1B, 0x4B}), bytes({0x02, 0x3F})},
        {drevon, kelvaneTime, bytes({0x04, 0x1C, 0x7E, 0x1B, 0x4B}), bytes({0x02, 0x3F})},
        {ostrel, 2620.6f, bytes({0x00, 0x14, 0x3C}), bytes({0x14, 0x3D})},
        // Longer than 14 bits hold: the rounded field keeps its largest value.
        {kelvane, 20000.0f, floatSeptets(20000.0f), bytes({0x7F, 0x7F})},
        {ostrel, 50000.0f, bytes({0x03, 0x06, 0x50}), bytes({0x7F, 0x7F})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(pedalName(c.product)).arg(c.time).toStdString());
        auto buffer = makePresetBuffer(c.product);
        ASSERT_TRUE(buffer->loadPreset(factoryPreset(c.product)));
        buffer->setTimeValue(c.time);
        const HxMidiData rebuilt = buffer->presetSysex();
        EXPECT_EQ(rebuilt.mid(timeFieldOffset(c.product), c.timeField.size()), c.timeField);
        EXPECT_EQ(rebuilt.mid(43, 2), c.rounded);
        // The Ostrel's field has no room for a fraction, so an exact read-back is asserted for the
        // two float pedals alone.
        if (c.product != ostrel) {
            EXPECT_FLOAT_EQ(buffer->timeValue(), c.time);
        }
    }
}

TEST(HxPresetBuffer, FloatTimeOfTheFactoryDefaults)
{
    auto kel = makePresetBuffer(kelvane);
    ASSERT_TRUE(kel->loadPreset(factoryPreset(kelvane)));
    EXPECT_NEAR(kel->timeValue(), 319.1077f, 1e-3);
    // The Drevon default keeps 03..07 in its float field: a tiny value, read as no time.
    auto drev = makePresetBuffer(drevon);
    ASSERT_TRUE(drev->loadPreset(factoryPreset(drevon)));
    // Put together from 7-bit groups, 03 to 07 make a float of about 1e-9. The bound accepts
    // either that value or a plain 0.
    EXPECT_LT(drev->timeValue(), 1.0f);
}

TEST(HxPresetBuffer, FillerInTheFloatFieldReadsAsNoTime)
{
    for (int product : {drevon, kelvane}) {
        SCOPED_TRACE(pedalName(product));
        auto buffer = makePresetBuffer(product);
        // These bytes form a float near 6e29, finite but far too long for a time, so a test for
        // NaN and infinity alone would let it through.
        const HxMidiData preset = patchedPreset(factoryPreset(product), timeFieldOffset(product),
                                                bytes({7, 8, 9, 0x40, 0x41}));
        ASSERT_TRUE(buffer->loadPreset(preset));
        const float time = buffer->timeValue();
        EXPECT_TRUE(std::isfinite(time));
        EXPECT_LT(time, 1.0f);
        EXPECT_GE(time, 0.0f);
    }
}

TEST(HxPresetBuffer, UnusableFloatTimesFromThePedalCountAsAbsent)
{
    struct Case
    {
        const char* what;
        // Kept as raw bits, since a signalling NaN may turn into a quiet one when it is passed
        // around as a float.
        quint32 bits;
    };
    const Case cases[] = {
        {"quiet NaN", 0x7FC00000u},     {"signalling NaN", 0x7F800001u},
        {"negative NaN", 0xFFC00000u},  {"+infinity", 0x7F800000u},
        {"-infinity", 0xFF800000u},     {"1e9 ms", 0x4E6E6B28u},
        {"largest float", 0x7F7FFFFFu}, {"-5 ms", 0xC0A00000u},
    };
    for (int product : {drevon, kelvane, ostrel}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(pedalName(product), c.what).toStdString());
            auto buffer = makePresetBuffer(product);
            // The load itself must succeed: a bad time does not make the preset invalid, it just
            // reads as 0. The Ostrel is included although its field is no float, and the patched
            // bytes have to read as 0 there too.
            ASSERT_TRUE(buffer->loadPreset(patchedPreset(
                factoryPreset(product), product == drevon ? 71 : 75, floatSeptets(c.bits))));
            const float time = buffer->timeValue();
            // NaN compares unequal to everything, so this also fails if one gets through.
            EXPECT_EQ(time, 0.0f);
        }
    }
}

TEST(HxPresetBuffer, UnusableTimesAreNotWritten)
{
    // 3.0e6 is finite but above 2097151, the most that three 7-bit groups can hold. The float
    // pedals refuse it as well, although their field could store it.
    const float times[] = {std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity(),
                           -1.0f,
                           3.0e6f,
                           std::numeric_limits<float>::max()};
    for (int product : {drevon, kelvane, ostrel}) {
        // One buffer takes all the times in turn, so a value wrongly written by one of them would
        // stay visible in the later comparisons.
        auto buffer = makePresetBuffer(product);
        const HxMidiData preset = factoryPreset(product);
        ASSERT_TRUE(buffer->loadPreset(preset));
        for (float time : times) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(pedalName(product)).arg(time).toStdString());
            LogCapture log(LogCapture::HxlibOn);
            buffer->setTimeValue(time);
            EXPECT_TRUE(log.has("hxlib_errors", QStringLiteral("Time value out of range")));
            EXPECT_EQ(buffer->presetSysex(), preset);
        }
    }
}

TEST(HxPresetBuffer, ResetOfTheBaseOnlyReportsItIsMissing)
{
    auto buffer = makePresetBuffer(ostrel);
    ASSERT_TRUE(buffer->loadPreset(factoryPreset(ostrel)));
    LogCapture log(LogCapture::HxlibOn);
    // The call logs its message and changes nothing, so callers can't count on it to clear a
    // loaded preset.
    buffer->reset();
    EXPECT_TRUE(log.has(
        "hxlib_dbg", QStringLiteral("ERROR: METHOD NOT IMPLEMENTED: HxPresetBufferBase::reset")));
    EXPECT_EQ(buffer->presetSysex(), factoryPreset(ostrel));
}
