#include "app/svg_drawing.h"

#include <QPainter>
#include <QSvgRenderer>

namespace tessil {

QImage DrawSvg(const QString& path, QSize size) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QSvgRenderer renderer(path);
  QPainter painter(&image);
  renderer.render(&painter);
  return image;
}

}  // namespace tessil
