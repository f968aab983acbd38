/*
 * Answers version questions from an INI index opened through QSettings. open() must succeed first,
 * as the lookups return empty or false without it. latest() picks the package number and builds
 * its id, checkForUpdate() compares that number with the pedal's version, and the id then serves
 * as the key prefix for baseUrl(), files() and changeLog(). Error texts add up across calls until
 * the next open() clears them.
 */
#include "rvk/fwupdate/HxUpdateIndex.h"

#include "midilib/HxLogCategories.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {
const QString signature = QStringLiteral("31.25");

bool isVersionValue(const QString& value)
{
    // Eight digits at most keep the number below the int limit, so toInt() cannot overflow. A dot
    // or slash does not match: "3150" passes, "3.15" and "../x" do not.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,8}$"));
    return digits.match(value).hasMatch();
}

// The value under key when it is a version value: its text and number.
bool readVersionValue(const QSettings& settings, const QString& key, QString& text, int& number)
{
    text = settings.value(key).toString();
    if (!isVersionValue(text)) {
        // Absent and malformed values both end as 0, which lets latest() compare the two numbers
        // without further tests.
        text.clear();
        number = 0;
        return false;
    }
    number = text.toInt();
    return true;
}
} // namespace

bool HxUpdateIndex::open(const QString& path)
{
    m_errorText.clear();
    close();
    // QSettings accepts a missing file as an empty one, so absence has to be tested separately.
    if (!QFileInfo::exists(path)) {
        m_errorText += QStringLiteral("index file was not found: ") + path;
        qCWarning(hxlib_errors).noquote() << m_errorText;
        return false;
    }
    m_settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
    const QString sig = m_settings->value(QStringLiteral("sig"), QStringLiteral("0")).toString();
    if (sig != signature) {
        m_errorText +=
            QStringLiteral("index file signature file failure: wanted \"31.25\", got: ") + sig;
        qCWarning(hxlib_errors).noquote() << m_errorText;
        // Dropping the settings makes ready() refuse later lookups in a file with the wrong
        // signature.
        close();
        return false;
    }
    return true;
}

void HxUpdateIndex::close()
{
    m_settings.reset();
}

bool HxUpdateIndex::ready()
{
    if (!m_settings) {
        m_errorText += QStringLiteral(" error - object not initialized");
        return false;
    }
    return true;
}

bool HxUpdateIndex::latest(const QString& product, HxUpdateVersion& out, bool allowBeta)
{
    out = HxUpdateVersion();
    if (!ready()) {
        return false;
    }
    QString latestText;
    int latestNumber = 0;
    const bool latestRead = readVersionValue(*m_settings, product + QStringLiteral("/latest"),
                                             latestText, latestNumber);
    QString value;
    if (!allowBeta) {
        if (!latestRead) {
            m_errorText += QStringLiteral(" error - product was not found");
            return false;
        }
        out.number = latestNumber;
        value = latestText;
    } else {
        QString betaText;
        int betaNumber = 0;
        const bool betaRead = readVersionValue(
            *m_settings, product + QStringLiteral("/beta/latest"), betaText, betaNumber);
        if (!betaRead && latestNumber == 0) {
            m_errorText += QStringLiteral(" error - product was not found");
        }
        // The beta wins only when strictly higher: release 3150 with beta 3160 gives the beta,
        // equal numbers give the release. An unread value takes part as 0.
        if (latestNumber < betaNumber) {
            out.number = betaNumber;
            out.beta = true;
            value = betaText;
        } else {
            out.number = latestNumber;
            value = latestText;
        }
    }
    // Built from the text and not the number, so leading zeros survive: "0315" has number 315 but
    // id "product/0315".
    out.id = joinPath(product, value);
    return true;
}

// The result tells whether the index gave an answer, not whether an update exists; for that the
// caller looks at out, which is filled only when there is something to install.
bool HxUpdateIndex::checkForUpdate(const QString& product, QString current, bool allowBeta,
                                   HxUpdateVersion& out)
{
    out = HxUpdateVersion();
    current.remove(QLatin1Char('.'));
    const bool ok = latest(product, out, allowBeta);
    // With betas allowed, latest() can return true with number 0 when neither value was read; that
    // counts as no update.
    if (ok && out.number != 0 && !out.id.isEmpty()) {
        int deviceNumber = 0;
        bool flag = false;
        parseVersionNumber(current, deviceNumber, flag);
        if (deviceNumber != 0) {
            // Against package 31500, a pedal with "03.15.00" becomes "031500", number 31500
            // without flag, and gets nothing. "13.15.00" has the same number but sets the flag, so
            // the same version is offered again.
            if (deviceNumber < out.number || (deviceNumber == out.number && flag)) {
                return true;
            }
        } else {
            m_errorText +=
                QStringLiteral(" error - failed to convert version to a value: ") + current;
            qCWarning(hxlib_errors).noquote() << m_errorText;
        }
    }
    out = HxUpdateVersion();
    return ok;
}

QString HxUpdateIndex::baseUrl(const HxUpdateVersion& version)
{
    if (!ready()) {
        return {};
    }
    return m_settings->value(version.id + QStringLiteral("/baseurl")).toString();
}

QStringList HxUpdateIndex::files(const HxUpdateVersion& version)
{
    if (!ready()) {
        return {};
    }
    QStringList names;
    m_settings->beginGroup(version.id + QStringLiteral("/files"));
    const QStringList keys = m_settings->childKeys();
    for (const QString& key : keys) {
        names << m_settings->value(key).toString();
    }
    // Without this the group would stay in front of every later key, and the lookups by full id
    // would miss.
    m_settings->endGroup();
    return names;
}

QString HxUpdateIndex::changeLog(const HxUpdateVersion& version)
{
    const QStringList names = files(version);
    for (const QString& name : names) {
        // The first name containing the text anywhere is taken; without a match the result is
        // empty.
        if (name.contains(QLatin1String("cl.txt"))) {
            return name;
        }
    }
    return {};
}

bool HxUpdateIndex::parseVersionNumber(const QString& text, int& number, bool& flag)
{
    number = 0;
    flag = false;
    if (text.size() < 4) {
        return false;
    }
    flag = text.at(0) != QLatin1Char('0');
    QString digits = text;
    // The first character is only a marker, so it is zeroed after the flag is read: "1315" gives
    // flag true and number 315.
    digits[0] = QLatin1Char('0');
    bool ok = false;
    number = digits.toInt(&ok);
    if (!ok) {
        number = 0;
    }
    return ok;
}

QString HxUpdateIndex::joinPath(const QString& a, const QString& b)
{
    return a + QLatin1Char('/') + b;
}
