#pragma once

#include "rvk/fwupdate/HxSoftwareUpdate.h"
#include "tests/support/TestHttpServer.h"

#include <QByteArray>
#include <QDataStream>
#include <QList>
#include <QPair>
#include <QSettings>
#include <QString>

// A local update server where the settings send Kavri: the redirect file
// naming its package index, and the packages the test puts there.
class LocalUpdateServer
{
public:
    bool start()
    {
        if (!http.start()) {
            return false;
        }
        QSettings().setValue(QStringLiteral("Updates/server"), http.url(QString()));
        QByteArray redirect;
        QDataStream stream(&redirect, QIODevice::WriteOnly);
        const QByteArray index = http.url(QStringLiteral("/packages.ini")).toUtf8();
        stream << index << HxSoftwareUpdate::redirectDigest(index, "kvr");
        http.serve(QStringLiteral("/upd_rvk.bin"), redirect);
        return true;
    }

    QString url(const QString& path) const { return http.url(path); }

    // The index offers version (four digits) of product's package, made of
    // files (name and contents), served below "/p/".
    void servePackage(int product, const QByteArray& version,
                      const QList<QPair<QByteArray, QByteArray>>& files)
    {
        const QByteArray code = "120" + QByteArray::number(product);
        QByteArray ini = "[General]\nsig=31.25\n[" + code + "]\nlatest=" + version + "\n" +
                         version + "\\baseurl=" + http.url(QStringLiteral("/p/")).toUtf8() + "\n";
        for (const auto& file : files) {
            ini += version + "\\files\\" + file.first + "=" + file.first + "\n";
            http.serve(QStringLiteral("/p/") + QString::fromLatin1(file.first), file.second);
        }
        http.serve(QStringLiteral("/packages.ini"), ini);
    }

    TestHttpServer http;
};
