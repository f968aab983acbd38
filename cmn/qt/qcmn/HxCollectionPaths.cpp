/*
 * Keeps a use count for each path and derives numbered paths from it; the counts are right only if
 * each added, removed or renamed collection is reported through count().
 */
#include "cmn/qt/qcmn/HxCollectionPaths.h"

namespace {

QString numberedPath(const QString& path, int n)
{
    // The dot is searched after the last slash, so dots in folder names do not matter:
    // "/a.b/x.syx" with 2 becomes "/a.b/x (2).syx".
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const int dot = path.indexOf(QLatin1Char('.'), slash + 1);
    const int at = dot < 0 ? path.size() : dot;
    return path.left(at) + QStringLiteral(" (%1)").arg(n) + path.mid(at);
}

} // namespace

void HxCollectionPaths::clear()
{
    m_use.clear();
    m_nextNumber.clear();
}

void HxCollectionPaths::count(const QString& path, int delta)
{
    int& use = m_use[path];
    use += delta;
    if (use <= 0) {
        m_use.remove(path);
    }
}

bool HxCollectionPaths::isTaken(const QString& path, const QString* own) const
{
    const bool ownPath = own && *own == path;
    // A collection being renamed does not block its own path.
    return m_use.value(path) - (ownPath ? 1 : 0) > 0;
}

QString HxCollectionPaths::unique(const QString& path, const QString* own) const
{
    if (!isTaken(path, own)) {
        return path;
    }
    int& n = m_nextNumber[path];
    n = qMax(n, 2);
    QString numbered = numberedPath(path, n++);
    while (isTaken(numbered, own)) {
        numbered = numberedPath(path, n++);
    }
    return numbered;
}
