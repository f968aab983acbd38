#pragma once

#include <QHash>
#include <QString>

/// The paths of the collections in the tree and of those kept beside it,
/// counted, so that a new or renamed collection gets a path no other has: a
/// repeated one gets " (2)", " (3)" and so on before the file name's first
/// dot, so its shown name differs too.
class HxCollectionPaths
{
public:
    void clear();
    /// delta collections more (or fewer) have the path.
    void count(const QString& path, int delta);
    /// Whether a collection other than the one at *own has the path.
    bool isTaken(const QString& path, const QString* own = nullptr) const;
    /// The path, or the first numbered form of it no other collection has.
    /// Numbers go on from the last one given for the path: a freed lower
    /// number is not looked for again, so n copies take n steps.
    QString unique(const QString& path, const QString* own = nullptr) const;

private:
    QHash<QString, int> m_use;
    mutable QHash<QString, int> m_nextNumber;
};
