#pragma once

#include <QtGlobal>

/// The byte layouts of the family-0x12 messages that carry presets, in one
/// place: the preset description, the transfer worker and the stand-in
/// pedal's tests read them from here. (The stand-in pedal itself keeps its
/// own numbers, so that a fault here shows up as a disagreement.)
namespace HxFam12Layout {

// Every message: F0, the manufacturer id 00 01 55, the family, the product, the opcode.
inline constexpr int opcodeAt = 6;
inline constexpr int productAt = 5;

// Opcodes of the preset messages and their answers.
inline constexpr quint8 readOpcode = 0x67;        // read request and its compact reply
inline constexpr quint8 writeOpcode = 0x63;       // preset write
inline constexpr quint8 dumpOpcode = 0x62;        // preset dump
inline constexpr quint8 factoryDumpOpcode = 0x65; // factory preset dump
inline constexpr quint8 writeAckCode = 0x45;      // .. 45 F7: the write was taken
inline constexpr quint8 writeNakCode = 0x46;      // .. 46 F7: the write was refused
inline constexpr quint8 readNakCode = 0x47;       // .. 47 F7: the read was refused

// A preset dump, write or factory dump: 650 bytes.
inline constexpr int presetSize = 650;
inline constexpr int numberAt = 7; // 14-bit, high septet first
inline constexpr int bodyAt = 9;   // first byte the checksum covers
inline constexpr int checksumAt = presetSize - 2;
inline constexpr int checksumLength = checksumAt - bodyAt;
inline constexpr int wholeTimeAt = 43; // the 14-bit time
inline constexpr int floatTimeAt = 75; // five septets; the Drevon keeps its float at 71
inline constexpr int nameAt = 632;
inline constexpr int nameLength = 16;

// The compact read reply: the head of a dump with opcode 67, two unused bytes,
// the 14-bit count of preset data bytes, two unused bytes, the data (preset
// bytes 9..91), then the preset's tail from byte 630 on.
inline constexpr int replyCountAt = 11;
inline constexpr int replyDataAt = 15;
inline constexpr int fixedBlockAt = 92; // preset bytes the reply leaves out
inline constexpr int replyDataBytes = fixedBlockAt - bodyAt;
inline constexpr int replyTailFrom = 630;
inline constexpr int replyWholeTimeAt = 46;
inline constexpr int replyFloatTimeAt = 81;
inline constexpr int replyNameAt = 100;

// What every preset holds at fixedBlockAt..629: 28 ascending bytes from 0x18, then 7F.
inline constexpr int fixedBlockFirst = 0x18;
inline constexpr int fixedBlockAscending = 28;
inline constexpr int fixedBlockFiller = replyTailFrom - fixedBlockAt - fixedBlockAscending;

} // namespace HxFam12Layout
