#pragma once

#include <QString>

/// One package of the update server, as the package index names it.
class HxUpdateVersion
{
public:
    bool beta = false;
    /// The version value read as a decimal number (0185 gives 185); 0 is no package.
    int number = 0;
    /// The index group of the package: product code "/" version value, e.g. 1201/0185.
    QString id = QStringLiteral("0");
    /// Further text that enters the hash.
    QString extra;

    /// The version value with a dot after its first three characters: 0.1.8.5.
    QString versionText() const;
    /// "%d,%d" of number and beta.
    QString hashPrefix() const;
    /// Lower-case hex MD5 of hashPrefix() + id + extra; names the package's progress file.
    QString hash() const;
};
