#pragma once

#include "midilib/HxMidiData.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <array>

/// Synthetic firmware images built as the pedals' own images are laid out:
/// the boot entry, enable polls, an opening packet, data packets of 319
/// bytes, one shorter data packet, a closing packet, more polls and the exit.
/// They exist only here; nothing like them may reach a real pedal.
struct TestImage
{
    int product = 1;
    int fullDataPackets = 4;
    int lastDataLength = 31;
    int pollsBefore = 3;
    int pollsAfter = 2;
    /// The Drevon's image carries 00 in byte 8, the others 03.
    int marker = -1;

    /// The packets in order, as the file holds them.
    HxMidiDataList_t packets() const
    {
        HxMidiDataList_t out;
        const int total = fullDataPackets + 3;
        for (int i = 0; i < total; ++i) {
            const int kind = i == 0 ? 0 : (i == total - 1 ? 2 : 1);
            int length = 319;
            if (kind != 1) {
                length = 23;
            } else if (i == total - 2) {
                length = lastDataLength;
            }
            out.append(packet(kind, length, i));
        }
        return out;
    }

    HxMidiData packet(int kind, int length, int seed) const
    {
        QByteArray b = QByteArray::fromHex("F0000155420C");
        b.append(static_cast<char>(seed & 0x7F));
        b.append(static_cast<char>(kind));
        b.append(static_cast<char>(marker >= 0 ? marker : (product == 1 ? 0x00 : 0x03)));
        quint32 x = 0x9E3779B9u * static_cast<quint32>(seed + 1) + static_cast<quint32>(product);
        while (b.size() < length - 1) {
            x = x * 1664525u + 1013904223u;
            b.append(static_cast<char>((x >> 24) & 0x7F));
        }
        b.append('\xF7');
        return HxMidiData(b);
    }

    static HxMidiData entry(int product)
    {
        HxMidiData md;
        md.format("F0 00 01 55 12 vv 1B F7", product);
        return md;
    }

    QByteArray bytes() const
    {
        QByteArray out = entry(product).bytes();
        for (int i = 0; i < pollsBefore; ++i) {
            out += QByteArray::fromHex("F00001554211F7");
        }
        for (const HxMidiData& p : packets()) {
            out += p.bytes();
        }
        for (int i = 0; i < pollsAfter; ++i) {
            out += QByteArray::fromHex("F00001554211F7");
        }
        out += QByteArray::fromHex("F00001554201F7");
        return out;
    }

    /// What the pedal must receive: every packet with 03 in byte 8.
    HxMidiDataList_t sentForm() const
    {
        HxMidiDataList_t out = packets();
        for (HxMidiData& p : out) {
            p[8] = 0x03;
        }
        return out;
    }

    /// The images' sizes: 1010, 1251 and 1195 full data packets followed by
    /// one of 31, 207 and 79 bytes, 958 polls before and 321 after.
    static TestImage fullSize(int product)
    {
        static const std::array<std::array<int, 2>, 3> sizes{{{1010, 31}, {1251, 207}, {1195, 79}}};
        TestImage image;
        image.product = product;
        image.fullDataPackets = sizes.at(product - 1)[0];
        image.lastDataLength = sizes.at(product - 1)[1];
        image.pollsBefore = 958;
        image.pollsAfter = 321;
        return image;
    }
};

inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
