#pragma once

#include "cmn/qt/qcmn/HxPresetBundle.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVector>

#include <memory>
#include <vector>

class QIODevice;

/// Named preset bundles in memory, saved to and loaded from a bundle list
/// file laid out like the collection file, with its own magic and tag.
/// A load reads the whole file before it changes anything: a damaged or
/// oversized file is refused and the bundles in memory stay as they were.
///
/// Never started: nothing in the program creates one, since the collection
/// tree and its file keep the user's presets. It is built and tested only.
class HxPresetBundleList : public QObject
{
    Q_OBJECT
public:
    static constexpr quint32 magic = 0x12000155;
    static constexpr qint32 version = 2;
    static constexpr int streamVersion = 16;
    static const char* const tag;

    // Bounds a file must keep; a pedal holds at most 300 presets.
    static constexpr qint64 maxFileSize = 64 * 1024 * 1024;
    static constexpr quint32 maxHeaderValues = 1024;
    static constexpr quint32 maxBundles = 10000;
    static constexpr quint32 maxPresetsPerBundle = 10000;
    static constexpr int maxPresetBytes = 4096;
    /// Presets of all bundles in a file of \a bytes: a few, plus one per 64
    /// bytes; a preset is 650.
    static qint64 maxPresets(qint64 bytes) { return 256 + bytes / 64; }

    explicit HxPresetBundleList(QObject* parent = nullptr);
    ~HxPresetBundleList() override;

    const QVector<QVariant>& headerValues() const { return m_headerValues; }
    void setHeaderValues(const QVector<QVariant>& values) { m_headerValues = values; }
    const HxPresetBundle& bundle(int i) const { return *m_bundles.at(static_cast<size_t>(i)); }
    const QString& fileName() const { return m_fileName; }
    HxPresetBundlesMap_t toBundlesMap() const;
    /// Reads a bundle list from \a device, as loadFromFile does from a file.
    bool readFrom(QIODevice* device);
    bool writeTo(QIODevice* device) const;

public slots:
    void clear();
    int count() const { return static_cast<int>(m_bundles.size()); }
    bool isEmpty() const { return m_bundles.empty(); }
    bool saveToFile(const QString& filename);
    bool loadFromFile(const QString& filename);
    bool loadFromFile();
    void fromBundlesMap(const HxPresetBundlesMap_t& bundleMap);

private:
    static bool checkVersion(quint32 v);

    QString m_fileName;
    QVector<QVariant> m_headerValues;
    std::vector<std::unique_ptr<HxPresetBundle>> m_bundles;
};
