// Build step: draws pictures of app/resources/ ahead of time, as raw pixels
// the program takes as they are.
//
//   draw_artwork SOURCE_FOLDER OUTPUT_FOLDER NAME@WIDTHxHEIGHT...
//
// writes OUTPUT_FOLDER/NAME@WIDTHxHEIGHT: the picture SOURCE_FOLDER/NAME drawn
// at that size, rows of premultiplied ARGB pixels in this machine's byte order.
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QSaveFile>
#include <cstdio>

#include "app/svg_drawing.h"

int main(int argc, char* argv[]) {
  // The texts in the pictures need the font database, which needs an application.
  QGuiApplication app(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s SOURCE_FOLDER OUTPUT_FOLDER NAME@WIDTHxHEIGHT...\n", argv[0]);
    return 2;
  }
  const QRegularExpression form(R"(^(.+)@(\d+)x(\d+)$)");
  for (int i = 3; i < argc; ++i) {
    const QString wanted = QString::fromLocal8Bit(argv[i]);
    const QRegularExpressionMatch match = form.match(wanted);
    if (!match.hasMatch()) {
      std::fprintf(stderr, "%s: not NAME@WIDTHxHEIGHT\n", argv[i]);
      return 2;
    }
    const QString source = QString::fromLocal8Bit(argv[1]) + '/' + match.captured(1);
    if (!QFile::exists(source)) {
      std::fprintf(stderr, "%s: no such picture\n", qPrintable(source));
      return 1;
    }
    const QImage image =
        tessil::DrawSvg(source, {match.captured(2).toInt(), match.captured(3).toInt()});
    QSaveFile out(QString::fromLocal8Bit(argv[2]) + '/' + wanted);
    if (!out.open(QIODevice::WriteOnly) ||
        out.write(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes()) !=
            image.sizeInBytes() ||
        !out.commit()) {
      std::fprintf(stderr, "%s: cannot write\n", qPrintable(out.fileName()));
      return 1;
    }
  }
  return 0;
}
