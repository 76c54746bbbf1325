// Drawing an SVG picture into pixels, shared by the program and by the build
// step that draws the pictures of the first frame ahead of time, so that both
// give the same pixels.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>

namespace tessil {

// The SVG file at path drawn at the given size on a transparent background,
// in the premultiplied format the raster paint engine draws into.
QImage DrawSvg(const QString& path, QSize size);

}  // namespace tessil
