#pragma once

#include <QIcon>
#include <QImage>
#include <QString>
#include <QStringList>

// The start-up's own pictures (the window icon, the actions' icons, the
// offline pedals' pictures) decoded by the start-up workers while the main
// window is built, so that building it waits for none of them. Each is
// decoded as the raster pixmap keeps it (premultiplied where it has alpha),
// so a pixmap made from it is the one QPixmap would have read.
namespace HxStartupImages {

// The width of the offline pedals' pictures in the Device Details dock.
constexpr int offlinePictureWidth = 120;
constexpr const char* windowIconPath = ":/images/res/hxpm_256x256x32.png";

// GUI thread, once the built-in images are registered: starts the decodes of
// the pictures the first window shows (the window icon, the offline pedals'
// pictures and their actions' icons).
void prefetchFirstWindow();

// GUI thread: has a start-up worker decode those of the paths not on their
// way yet, in their order; with a width, scaled to it smoothly as
// QPixmap::scaledToWidth does.
void prefetch(const QStringList& paths, int width = 0);

// GUI thread: the decoded picture of the path (at the width), waiting for its
// decode, or read here when none was started or its thread had not begun it;
// each prefetch is taken once.
QImage take(const QString& path, int width = 0);

// Whether a decode of the path (at the width) was started and not yet taken.
bool pending(const QString& path, int width = 0);

// An icon of the path's picture that takes it (take) when first drawn or
// measured, not before: the same icon as QIcon(path) once it is.
QIcon icon(const QString& path);

} // namespace HxStartupImages
