// The program's look: the type faces standing in for the Windows fonts the
// layout was drawn with, the window colour, and the pictures compiled in from
// app/resources/.
#pragma once

#include <QColor>
#include <QFont>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QSize>
#include <QString>

class QStyle;

namespace tessil {

// Faces by the Windows font they stand in for; each maps to a metric-compatible
// free face so that texts fit the fixed layout.
enum class Face {
  Sans,    // MS Sans Serif, Arial
  Serif,   // Times New Roman
  Mono,    // Courier
  Narrow,  // Arial Narrow
  // Hexadecimal numbers in a box sized for a proportional face: a sans-serif
  // face of fixed pitch, every digit as wide as the next, at a size where
  // sixteen of them fit the box.
  Digits,
};

struct FontSpec {
  Face face;
  int pixels;  // character height in pixels
  bool bold = false;
  bool italic = false;
  // Width in per cent of the face's own, 0 for the face's own. Condensing
  // keeps the letters whole where a text must fit a fixed box.
  int stretch = 0;
};

QFont MakeFont(const FontSpec& wanted);

// Widens a label whose text runs past its width in the substitute face: the
// labels were sized to their text, and a clipped letter helps nobody.
void FitWidth(QLabel& label);

// A label that shows a text too long for it with its middle left out, so that
// both the start and the end (a file's name) stay in view; the whole text is
// then its tool tip.
class ElidingLabel : public QLabel {
 public:
  using QLabel::QLabel;
  void SetFullText(const QString& text);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Elide();
  QString full_;
};

// A panel in the Windows manner: a single dark border around the edge, and
// inside it a raised bevel one pixel wide.
class BorderedPanel : public QFrame {
 public:
  using QFrame::QFrame;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// The program's style: Fusion, with the details drawn as Windows drew them
// where Fusion differs: group-box captions on the frame's top line, no box
// beside a menu's check item (a bare tick when checked), no thumb on a
// disabled scroll bar.
QStyle* MakeStyle();

// The light three-dimensional colour of the window background and the group boxes.
inline const QColor kWindowColour{227, 227, 227};

// A picture of app/resources/, by file name ("socket_empty.svg"), drawn at the
// given size on a transparent background.
QPixmap Picture(const QString& name, QSize size);

// A label showing a picture of app/resources/ at the label's size, drawn the
// first time the label is shown: a picture that stays hidden costs nothing.
class PictureLabel : public QLabel {
 public:
  using QLabel::QLabel;
  // Names the picture; it is drawn when the label is next shown.
  void SetPicture(const QString& name);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QString picture_;
};

// The window icon, drawn at the usual icon sizes.
QIcon ApplicationIcon();

}  // namespace tessil
