#pragma once

#include "connection/HxBatchOps.h"
#include "midilib/HxMidiData.h"

#include <QString>
#include <QVector>

/// One batch reply of the device worker as the editor reads it, decoded
/// once: the operation, status and value of its first message, and the
/// messages after it with the value each carries.
class HxBatchReply
{
public:
    explicit HxBatchReply(const HxMidiDataList_t& list);

    /// False for an empty list or a first message of 7 bytes or fewer,
    /// which the editor refuses.
    bool isWellFormed() const { return m_wellFormed; }
    const HxMidiData& first() const { return m_first; }
    /// Byte 6 of a batch message, IllegalOp for any other.
    HxBatchOps op() const { return m_op; }
    /// Byte 7 of a batch message longer than 8 bytes, IllegalOp's code otherwise.
    int status() const { return m_status; }
    bool hasStatus(HxBatchStatus status) const { return m_status == static_cast<int>(status); }
    /// The value at byte 8 of a batch message longer than 13 bytes, -1 otherwise.
    int value() const { return m_value; }

    /// Everything after the first message: presets, value and text messages.
    const HxMidiDataList_t& rest() const { return m_rest; }
    /// The value of rest's message i, def when there is none or it carries none.
    int restValue(int i, int def) const;
    /// The text of rest's message i (text()), def when there is none.
    QString restText(int i, const QString& def) const;

    /// Bytes 7 up to the last but one as Latin-1; empty for a message of 8
    /// bytes or fewer; def when it is no batch message.
    static QString text(const HxMidiData& md, const QString& def);

private:
    HxMidiData m_first;
    HxMidiDataList_t m_rest;
    // Per message of rest: its value, or none.
    QVector<int> m_restValues;
    QVector<bool> m_restHasValue;
    HxBatchOps m_op = HxBatchOps::IllegalOp;
    int m_status = static_cast<int>(HxBatchOps::IllegalOp);
    int m_value = -1;
    bool m_wellFormed = false;
};
