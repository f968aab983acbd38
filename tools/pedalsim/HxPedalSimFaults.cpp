/*
 * Decides which occurrences of a counted event a fault hits, and turns the text form of such a
 * pick into its numbers. A text that is refused leaves the caller's pick as it was.
 */
#include "tools/pedalsim/HxPedalSimFaults.h"

#include <QRegularExpression>

bool HxPedalFaultPick::picks(int occurrence) const
{
    if (occurrence < 1) {
        return false;
    }
    // With nth 3 and count 3 the run is 3, 4 and 5, as 6 < 3 + 3 fails.
    const bool inRun = nth > 0 && occurrence >= nth && (count < 0 || occurrence < nth + count);
    const bool periodic = every > 0 && occurrence % every == 0;
    return inRun || periodic;
}

bool HxPedalFaultPick::parse(const QString& text, HxPedalFaultPick* pick)
{
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("all")) {
        *pick = all();
        return true;
    }
    static const QRegularExpression every(QStringLiteral("^\\*([0-9]+)$"));
    static const QRegularExpression run(QStringLiteral("^([0-9]+)(-([0-9]*))?$"));
    QRegularExpressionMatch m = every.match(t);
    if (m.hasMatch()) {
        const int n = m.captured(1).toInt();
        // toInt() gives 0 for a number too large for an int, so that is refused here too.
        if (n < 1) {
            return false;
        }
        *pick = everyNth(n);
        return true;
    }
    m = run.match(t);
    if (!m.hasMatch()) {
        return false;
    }
    const int first = m.captured(1).toInt();
    if (first < 1) {
        return false;
    }
    // Group 2 holds the dash as well, which tells "3" from "3-".
    if (m.captured(2).isEmpty()) {
        *pick = only(first);
        return true;
    }
    if (m.captured(3).isEmpty()) {
        *pick = from(first);
        return true;
    }
    const int last = m.captured(3).toInt();
    if (last < first) {
        return false;
    }
    *pick = range(first, last - first + 1);
    return true;
}
