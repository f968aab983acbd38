#pragma once

#include "rvk/fwupdate/HxUpdateVersion.h"

#include <QSettings>
#include <QString>
#include <QStringList>

#include <memory>

/// Reads a downloaded copy of the server's package index (an INI file) and
/// tells whether a pedal's firmware is older than the newest package.
/// Version values come from the server, so a value that is not plain decimal
/// digits, and so cannot name a safe package folder, is treated as absent.
class HxUpdateIndex
{
public:
    bool open(const QString& path);
    void close();
    bool isOpen() const { return m_settings != nullptr; }

    bool latest(const QString& product, HxUpdateVersion& out, bool allowBeta);
    bool checkForUpdate(const QString& product, QString current, bool allowBeta,
                        HxUpdateVersion& out);

    QString baseUrl(const HxUpdateVersion& version);
    QStringList files(const HxUpdateVersion& version);
    QString changeLog(const HxUpdateVersion& version);

    QString errorText() const { return m_errorText; }

    /// Number of a version text of at least four characters; flag tells that
    /// its first character was not "0" (a pedal in its boot code).
    static bool parseVersionNumber(const QString& text, int& number, bool& flag);
    static QString joinPath(const QString& a, const QString& b);

private:
    bool ready();

    std::unique_ptr<QSettings> m_settings;
    QString m_errorText;
};
