/*
 * Writes images as PNG files below one folder and collects a resource entry for each, which
 * writeQrc then puts into a collection file. Resource names lose their leading ":/" to become
 * paths relative to that folder. Call writeQrc last, since it lists only what save and addAlias
 * have added by then.
 */
#include "tools/artwork/ArtWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>

namespace {

QString relativeOf(const QString& resourcePath)
{
    return resourcePath.startsWith(QLatin1String(":/")) ? resourcePath.mid(2) : resourcePath;
}

} // namespace

ArtWriter::ArtWriter(const QString& folder) : folder_(folder) {}

bool ArtWriter::save(const QString& resourcePath, const QImage& image)
{
    const QString relative = relativeOf(resourcePath);
    const QString fileName = folder_ + QLatin1Char('/') + relative;
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    if (image.isNull() || !image.save(fileName, "PNG")) {
        std::fprintf(stderr, "kavri-artwork: cannot write %s\n", qPrintable(fileName));
        ++failures_;
        return false;
    }
    // The entry is added only after a successful write, so a failed image raises failures_ and
    // stays out of the list.
    entries_ << QStringLiteral("    <file>%1</file>").arg(relative.toHtmlEscaped());
    return true;
}

void ArtWriter::addAlias(const QString& resourcePath, const QString& savedPath)
{
    // The saved path is not checked against entries_, so it has to name a file that save has
    // written.
    entries_ << QStringLiteral("    <file alias=\"%1\">%2</file>")
                    .arg(relativeOf(resourcePath).toHtmlEscaped(),
                         relativeOf(savedPath).toHtmlEscaped());
}

bool ArtWriter::writeQrc(const QString& fileName) const
{
    QFile file(folder_ + QLatin1Char('/') + fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        std::fprintf(stderr, "kavri-artwork: cannot write %s\n", qPrintable(file.fileName()));
        return false;
    }
    QTextStream out(&file);
    out << "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n  <qresource prefix=\"/\">\n";
    for (const QString& entry : entries_) {
        out << entry << '\n';
    }
    out << "  </qresource>\n</RCC>\n";
    return out.status() == QTextStream::Ok;
}
