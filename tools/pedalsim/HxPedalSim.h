#pragma once

#include "midilib/HxMidiData.h"
#include "tools/pedalsim/HxPedalSimBootCode.h"
#include "tools/pedalsim/HxPedalSimFaults.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>
#include <QVector>
#include <QWaitCondition>

/// Who a stand-in pedal is. Fixed for the pedal's life.
struct HxPedalSimConfig
{
    /// 1 Drevon, 2 Kelvane, 3 Ostrel.
    int product = 1;
    /// The identity reply's channel byte (0..126); its low four bits are the
    /// MIDI channel of the pedal's channel messages.
    int deviceId = 0;
    /// Four decimal digits (184 is version 0.1.8.4); -1 the product's minimum
    /// firmware (184, 134, 144).
    int firmwareVersion = -1;
    /// At most 49 bits; 0 takes one derived from product and device id.
    quint64 serialNumber = 0;
    /// The stored serial field starts with a wrong 7-bit sum.
    bool invalidSerialSum = false;
    /// The serial number goes out in the 15-byte form (without opcode 21).
    bool shortSerialReply = false;
    /// Serial-write answers carry 21 before 45 or 46.
    bool serialAckWith21 = false;
};

/// One message the pedal sends, and how long after the request it goes out.
struct HxPedalSimReply
{
    HxMidiData message;
    int delayMs = 0;
};

/// A stand-in for a Drevon, Kelvane or Ostrel: it answers requests as the
/// pedal does, keeps a real preset store, and injects the faults it is given.
/// It owns no ports (HxPedalSimPorts carries its traffic) and may be used
/// from any thread.
///
/// It builds and parses the pedal's messages with its own code and numbers,
/// not with the program's (HxFam12Layout, HxPresetDescription): the two are
/// meant to be independent, so that a fault in one shows up against the
/// other. Do not merge them.
class HxPedalSim
{
public:
    explicit HxPedalSim(const HxPedalSimConfig& config = HxPedalSimConfig());

    /// 1, 2 or 3 for "drevon", "kelvane", "ostrel" (any case); 0 otherwise.
    static int productFromName(const QString& name);
    static QString productName(int product);
    /// 200, 200, 300; 0 for other products.
    static int presetCount(int product);
    static int minimumFirmware(int product);
    static bool isSupported(int product) { return presetCount(product) > 0; }

    const HxPedalSimConfig& config() const { return m_config; }
    int product() const { return m_config.product; }
    int deviceId() const { return m_config.deviceId; }
    int channel() const { return m_config.deviceId & 0x0F; }
    QString productName() const { return productName(product()); }
    int presetCount() const { return presetCount(product()); }
    /// "Drevon id 0", for logs.
    QString label() const;

    HxMidiData identityReply() const;
    /// The pedal's boot code, which takes over while the pedal runs it.
    HxPedalSimBootCode& bootCode() { return m_bootCode; }
    quint64 serialNumber() const;
    /// The eight-byte serial field as the pedal holds it.
    QByteArray serialField() const;
    /// The global settings, one byte each.
    QByteArray globals() const;

    // The preset store. Presets are 650-byte dumps (opcode 62) numbered by
    // their slot. The pedal keeps only what its read reply carries: bytes
    // 9..91 and 630..649; the filler between them is always the fixed block,
    // and a preset written with other filler is stored with it and a new checksum.

    HxMidiDataList_t presets() const;
    /// The stored preset; number presetCount() is the edit buffer.
    HxMidiData preset(int number) const;
    HxMidiData editBuffer() const;
    /// Stores a whole, valid preset of this product at number (presetCount()
    /// for the edit buffer), as a write from outside would.
    bool setPreset(int number, const HxMidiData& preset, QString* error = nullptr);
    /// Fills every slot with a generated preset and the edit buffer with the first.
    void generatePresets();
    /// Presets of this product from a .syx file, placed by their numbers;
    /// slots the file does not fill keep what they hold. Nothing changes on failure.
    bool loadSyx(const QString& path, QString* error = nullptr);
    /// Every preset in number order, back to back, as a backup file holds them.
    bool saveSyx(const QString& path, QString* error = nullptr) const;
    /// A valid preset of product, distinct for every number.
    static HxMidiData generatedPreset(int product, int number);
    /// The reply to a read request for a 650-byte preset.
    static HxMidiData compactReply(const HxMidiData& preset);
    /// The chained CRC-32 of presets first .. first + count - 1 (those that exist).
    quint32 segmentChecksum(int first, int count) const;
    /// CRC-32 (reflected, 0xEDB88320) over data; seed 0 starts at 0xFFFFFFFF,
    /// any other seed is the starting register itself.
    static quint32 crc32(const QByteArray& data, quint32 seed);

    /// Sets the faults of the next run and restarts their counts.
    void setFaults(const HxPedalSimFaults& faults);
    HxPedalSimFaults faults() const;

    /// What the pedal does with one complete message it received: the
    /// messages it sends in answer, in order. Messages not addressed to it
    /// give nothing.
    QList<HxPedalSimReply> handle(const HxMidiData& message);
    /// Called by the ports for every message that left on the pedal's behalf.
    void noteSent(const HxMidiData& message);

    /// Messages addressed to the pedal, in arrival order, and what it sent.
    HxMidiDataList_t received() const;
    HxMidiDataList_t sent() const;
    int receivedCount() const;
    int sentCount() const;
    /// Waits until at least count messages were received (or sent) since the
    /// last clearTraffic(); false when timeoutMs passed first.
    bool waitForReceived(int count, int timeoutMs) const;
    bool waitForSent(int count, int timeoutMs) const;
    void clearTraffic();

private:
    struct Counts
    {
        int replies = 0;
        int reads = 0;
        int writes = 0;
        int readReplies = 0;
        int presetAnswers = 0;
        int serialWrites = 0;
        int checksums = 0;
        int addressed = 0;
        int notices = 0;
    };

    bool isAddressedToMe(const HxMidiData& message) const;
    void answer(const HxMidiData& message, QList<HxMidiData>& out);
    void answerSysex(const HxMidiData& message, QList<HxMidiData>& out);
    void answerChannelMessage(const HxMidiData& message);
    void answerRead(int number, QList<HxMidiData>& out);
    void answerWrite(const HxMidiData& message, QList<HxMidiData>& out);
    void answerSerialWrite(const HxMidiData& message, QList<HxMidiData>& out);
    void setGlobal(const HxMidiData& message);
    QList<HxPedalSimReply> applyReplyFaults(const QList<HxMidiData>& answers);
    HxMidiData nextNotice();
    HxMidiData header(int opcode) const;
    HxMidiData readRefusal(int number) const;
    HxMidiData writeAnswer(int number, bool accepted) const;
    HxMidiData storedForm(int number, const QByteArray& bytes) const;
    bool checkPreset(const HxMidiData& preset, QString* error) const;
    bool waitFor(const HxMidiDataList_t& list, int count, int timeoutMs) const;

    const HxPedalSimConfig m_config;

    mutable QMutex m_lock;
    mutable QWaitCondition m_trafficChanged;
    QVector<HxMidiData> m_presets;
    HxMidiData m_editBuffer;
    QByteArray m_serialField;
    QByteArray m_globals;
    int m_bank = 0;
    int m_currentPreset = 0;
    HxPedalSimFaults m_faults;
    Counts m_counts;
    HxPedalSimBootCode m_bootCode;
    HxMidiDataList_t m_received;
    HxMidiDataList_t m_sent;
};
