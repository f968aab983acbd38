#pragma once

#include "connection/HxBatchOps.h"
#include "midilib/HxMidiData.h"

#include <QString>
#include <QtGlobal>

// Builders of the internal batch messages. Values travel in five bytes, most
// significant first: bits 28..31, then seven bits each.

/// F0 00 01 55 14 01 op 00 F7
HxMidiData makeBatchMsg(HxBatchOps op);
/// F0 00 01 55 14 01 1B [value] F7
HxMidiData makeBatchValueMsg(quint32 value);
/// F0 00 01 55 14 01 op status F7
HxMidiData makeBatchStatusMsg(HxBatchOps op, HxBatchStatus status);
/// F0 00 01 55 14 01 op status [value] F7
HxMidiData makeBatchStatusValueMsg(HxBatchOps op, HxBatchStatus status, quint32 value);
/// F0 00 01 55 14 01 op status [value1] [value2] F7
HxMidiData makeBatchStatusValuesMsg(HxBatchOps op, HxBatchStatus status, quint32 value1,
                                    quint32 value2);
/// F0 00 01 55 14 01 02 F7, the answer to a command the worker does not handle.
HxMidiData makeBatchUnknownMsg();
/// F0 00 01 55 14 01 0A, the text in UTF-8, F7.
HxMidiData makeBatchTextMsg(const QString& text);

/// Whether the message carries the batch header 00 01 55 14 01 anywhere.
bool isBatchMessage(const HxMidiData& md);
/// Byte 6 of a batch message; IllegalOp for any other message (also one too
/// short to hold an operation).
HxBatchOps batchOp(const HxMidiData& md);
/// The value at bytes 7..11 of a batch message of at least 12 bytes, whatever
/// its operation; def otherwise.
int batchArgValue(const HxMidiData& md, int def);
/// Whether batchArgValue finds a value in the message.
bool hasBatchArgValue(const HxMidiData& md);
