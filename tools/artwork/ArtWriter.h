#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

// Saves generated images under one output folder and lists them in a Qt
// resource collection file (.qrc) beside them, so rcc can pack the folder.
class ArtWriter
{
public:
    explicit ArtWriter(const QString& folder);

    // Writes the image at the resource path (":/ui/res/shared/DefaultsTabs.png"
    // is saved as ui/res/shared/DefaultsTabs.png). Returns false and reports
    // on stderr when the file cannot be written.
    bool save(const QString& resourcePath, const QImage& image);
    // Makes one more resource name (without a file of its own) for a saved file.
    void addAlias(const QString& resourcePath, const QString& savedPath);
    // Writes the .qrc file naming everything saved so far.
    bool writeQrc(const QString& fileName) const;
    int failures() const { return failures_; }

private:
    QString folder_;
    QStringList entries_;
    int failures_ = 0;
};
