/*
 * Turns a time in milliseconds into the short texts of the emulated display: tempo, rate, reverb
 * decay or delay time. Each function first rejects unusable values through isUsableTime, which
 * also keeps zero out of the divisions. ostrelTimeText hands times below one second to
 * millisecondsText.
 */
#include "devices/HxDisplayText.h"

#include "midilib/HxLogCategories.h"

#include <cmath>

namespace {

bool isUsableTime(float ms)
{
    return std::isfinite(ms) && ms > 0.0f;
}

// The reverb type whose tails reach 40 s before they count as long.
constexpr int longTailType = 1;

} // namespace

QString bpmText(float ms)
{
    if (!isUsableTime(ms)) {
        return QString();
    }
    float bpm = 1000.0f / ms * 60.0f;
    // Rounds to hundredths by adding a half and cutting off.
    bpm = std::trunc(bpm * 100.0f + 0.5f) / 100.0f;
    const float period = 60000.0f / bpm;
    float x = 1000.0f / period * 60.0f;
    int decimals = 0;
    QString suffix;
    // 2000 ms gives "30.0B.P.M.", 500 ms gives "120B.P.M." and 50 ms, a tempo of 1200, gives
    // "1.2KB.P.M.". Values from 99.9 on drop the decimal, which would need another cell.
    if (x < 99.9f) {
        decimals = 1;
    } else if (x >= 999.5f) {
        x /= 1000.0f;
        suffix = QStringLiteral("K");
        decimals = x < 9.9f ? 1 : 0;
    }
    return QStringLiteral("%1%2B.P.M.")
        .arg(static_cast<double>(x), 3, 'f', decimals)
        .arg(suffix)
        .trimmed();
}

QString rateText(float ms)
{
    if (!isUsableTime(ms)) {
        return QString();
    }
    const float hz = 1000.0f / ms;
    QString text;
    if (hz < 1.0f) {
        // Hundredths of a hertz: 2000 ms is 0.5 Hz, n is 50 and the text "0.50Hz". Just under 1
        // Hz, n can round up to 100, which reads "1.00Hz".
        const int n = static_cast<int>(std::trunc(hz * 100.0f + 0.5f)) % 1000;
        qCDebug(hxlib_dbg).noquote() << QStringLiteral(" CHK TIME: tmp1 %1 %2 %3")
                                            .arg(n / 100)
                                            .arg((n % 100) / 10)
                                            .arg(n % 10);
        text = QStringLiteral("%1.%2%3Hz").arg(n / 100).arg((n % 100) / 10).arg(n % 10);
    } else if (hz < 99.5f) {
        // Thousandths here, of which the last digit is dropped: 80 ms is 12.5 Hz, n is 12500 and
        // the digits 1, 2, 5, 0 give "12.50Hz". Without a tens digit the text is one character
        // shorter.
        const int n = static_cast<int>(std::trunc(hz * 1000.0f + 0.5f));
        const int d4 = n / 10000;
        const int d3 = (n % 10000) / 1000;
        const int d2 = (n % 1000) / 100;
        const int d1 = (n % 100) / 10;
        qCDebug(hxlib_dbg).noquote()
            << QStringLiteral(" CHK TIME: tmp1 %1 %2 %3 %4").arg(d4).arg(d3).arg(d2).arg(d1);
        text = d4 != 0 ? QStringLiteral("%1%2.%3%4Hz").arg(d4).arg(d3).arg(d2).arg(d1)
                       : QStringLiteral("%1.%2%3Hz").arg(d3).arg(d2).arg(d1);
    }
    qCDebug(hxlib_dbg).noquote() << QStringLiteral("DISP TIME: ") + text;
    return text;
}

QString ostrelTimeText(float ms, int effectType)
{
    if (!isUsableTime(ms)) {
        return QString();
    }
    if (ms < 1000.0f) {
        return millisecondsText(ms);
    }
    const float seconds = ms / 1000.0f;
    QString text = QStringLiteral("%1 S").arg(static_cast<double>(seconds), 4, 'f',
                                              seconds <= 9.99999f ? 2 : 1);
    // 25 s gets the plus for every type but longTailType, which needs 40 s.
    if (seconds >= 20.0f && (effectType != longTailType || seconds >= 40.0f)) {
        text.prepend(QLatin1Char('+'));
    }
    return text;
}

QString millisecondsText(float ms)
{
    if (!isUsableTime(ms)) {
        return QString();
    }
    // Five digits and "mS" would need seven cells; from 10 s on the display
    // shows seconds, which fit its six.
    if (ms >= 9999.5f) {
        return QStringLiteral("%1 S").arg(static_cast<double>(ms) / 1000.0, 5, 'f', 2);
    }
    return QStringLiteral("%1mS").arg(static_cast<double>(ms), 4, 'f', 0);
}
