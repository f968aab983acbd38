/*
 * Saves and loads the console's symbols as one binary stream. save() writes signature, version,
 * count and symbols, and load() reads and checks them in that order, so a change on one side needs
 * its match on the other. Neither leaves a half-done result: save() writes through a QSaveFile,
 * and load() first collects the symbols in a map of its own.
 */
#include "diagnostics/HxConDefinitionsFile.h"

#include <QDataStream>
#include <QFile>
#include <QSaveFile>

namespace {

void writeSymbol(QDataStream& out, const QString& key, const HxConSymbol& s)
{
    // doc goes before body here, the reverse of their order in HxConSymbol, and readSymbol()
    // expects it so.
    out << key << s.name << s.parameters << s.doc << s.body;
}

// Reads the list itself so that a damaged count cannot ask for a huge reservation.
bool readTextList(QDataStream& in, QStringList& list)
{
    // Matches how QDataStream writes a QStringList: a 32-bit count, then each string.
    quint32 count = 0;
    in >> count;
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        QString text;
        in >> text;
        list.append(text);
    }
    return in.status() == QDataStream::Ok;
}

bool readSymbol(QDataStream& in, QString& key, HxConSymbol& s)
{
    in >> key >> s.name;
    if (in.status() != QDataStream::Ok || !readTextList(in, s.parameters)) {
        return false;
    }
    in >> s.doc >> s.body;
    return in.status() == QDataStream::Ok;
}

} // namespace

bool HxConDefinitionsFile::save(const QString& path, const QMap<QString, HxConSymbol>& symbols)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    QDataStream out(&file);
    out << signature << writtenVersion;
    out.setVersion(QDataStream::Qt_5_1);
    out << quint32(symbols.size());
    for (auto it = symbols.constEnd(); it != symbols.constBegin();) {
        --it;
        writeSymbol(out, it.key(), it.value());
    }
    // Without commit() the QSaveFile discards what was written, and an existing file at the path
    // stays as it was.
    return out.status() == QDataStream::Ok && file.commit();
}

HxConDefinitionsFile::LoadResult HxConDefinitionsFile::load(const QString& path,
                                                            QMap<QString, HxConSymbol>& symbols)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // A file that cannot be opened, such as a missing one, reports BadSignature too.
        return LoadResult::BadSignature;
    }
    if (file.size() > maxFileSize) {
        return LoadResult::Damaged;
    }
    QDataStream in(&file);
    qint32 sig = 0;
    in >> sig;
    if (in.status() != QDataStream::Ok || sig != signature) {
        return LoadResult::BadSignature;
    }
    qint32 version = 0;
    in >> version;
    if (in.status() != QDataStream::Ok) {
        return LoadResult::Damaged;
    }
    if (version < 1) {
        return LoadResult::VersionTooOld;
    }
    if (version > newestVersion) {
        return LoadResult::VersionTooNew;
    }
    in.setVersion(version == 1 ? QDataStream::Qt_4_6 : QDataStream::Qt_5_1);
    quint32 count = 0;
    in >> count;
    QMap<QString, HxConSymbol> loaded;
    // A count larger than the symbols present ends as Damaged at the first failed read; a smaller
    // one leaves bytes behind, which atEnd() catches below.
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        QString key;
        HxConSymbol symbol;
        if (!readSymbol(in, key, symbol)) {
            return LoadResult::Damaged;
        }
        loaded.insert(key, symbol);
    }
    if (in.status() != QDataStream::Ok || !in.atEnd()) {
        return LoadResult::Damaged;
    }
    symbols = loaded;
    return LoadResult::Loaded;
}

bool HxConDefinitionsFile::isPlainFileName(const QString& name)
{
    // The colon is refused as well, so "C:set" fails while "set.def" passes.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QLatin1Char(':')) && !name.contains(QChar(0));
}
