#pragma once

#include "cmn/qt/qcmn/HxCollectionFile.h"
#include "cmn/qt/qcmn/HxPresetFilesMap.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class HxProjTreeItem;

/// A collection file image as the collection tree takes it: the collections
/// to show, with factory dumps turned into presets, and those of pedals this
/// program does not know, kept apart whole for the next save.
struct HxCollectionImage
{
    HxPresetFilesMap_t shown;
    HxPresetFilesMap_t kept;
    /// One text per kept collection.
    QStringList warnings;

    /// The reason the image cannot be taken, or empty with *out filled.
    static QString sort(const QByteArray& image, HxCollectionImage* out);
    /// The reason the file cannot be read whole, or empty with its bytes.
    static QString readFile(const QString& path, QByteArray* image);
    /// The reason the image could not replace the file whole, or empty.
    static QString writeFile(const QString& path, const QByteArray& image);
    /// The collections under root by path.
    static HxPresetFilesMap_t collections(const HxProjTreeItem& root);
    /// The file image of the tree under root with the kept collections, which
    /// go back as they came: no path of the tree equals their keys.
    static QByteArray write(const HxProjTreeItem& root, const HxPresetFilesMap_t& kept);
    static void removeFactoryOpcodes(HxPresetFilesMap_t& map);
    /// What a file of the tree under root and the kept collections would
    /// take of the file's bounds, at most.
    static HxCollectionFile::Usage usage(const HxProjTreeItem& root,
                                         const HxPresetFilesMap_t& kept);
};

/// A collection file read, sorted and made into nodes, a step any thread may
/// take, so that the tree need only take them.
struct HxCollectionRead
{
    QString path;
    /// The reason the file cannot be taken, or empty with the image filled.
    QString error;
    HxCollectionImage image;
    /// A node for each collection of image.shown that has presets, in its
    /// order, named by its key; unparented.
    std::vector<std::unique_ptr<HxProjTreeItem>> nodes;

    static HxCollectionRead of(const QString& path);

    HxCollectionRead();
    HxCollectionRead(HxCollectionRead&&) noexcept;
    HxCollectionRead& operator=(HxCollectionRead&&) noexcept;
    ~HxCollectionRead();
};
