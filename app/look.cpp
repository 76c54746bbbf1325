#include "app/look.h"

#include <qdrawutil.h>

#include <QFontDatabase>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QProxyStyle>
#include <QResource>
#include <QStyleFactory>
#include <QStyleOption>
#include <algorithm>
#include <array>

#include "app/svg_drawing.h"

// Outside any namespace, as Qt's resource initialiser requires. The pictures
// live in a static library, so the linker would otherwise drop them.
static void LoadArtwork() {
  Q_INIT_RESOURCE(artwork);
}

namespace tessil {

namespace {

struct FaceInfo {
  QStringList families;  // the first one installed wins
  QFont::StyleHint hint;
};

const FaceInfo& Info(Face face) {
  static const std::array<FaceInfo, 5> table{{
      {{"Liberation Sans", "Arial"}, QFont::SansSerif},
      {{"Liberation Serif", "Times New Roman"}, QFont::Serif},
      {{"Liberation Mono", "Courier New"}, QFont::TypeWriter},
      {{"Liberation Sans Narrow", "Nimbus Sans Narrow", "Arial Narrow"}, QFont::SansSerif},
      {{"DejaVu Sans Mono", "Liberation Mono"}, QFont::TypeWriter},
  }};
  return table.at(static_cast<std::size_t>(face));
}

// The face's first installed family, looked up once. A font naming the others
// too would ask the font configuration for its fallback faces as it is first
// used, for glyphs that the program's texts never need; a glyph missing from
// the face still finds a fallback when it is drawn.
const QString& Family(Face face) {
  static std::array<QString, 5> found;
  QString& family = found.at(static_cast<std::size_t>(face));
  if (family.isEmpty()) {
    static const QStringList installed = QFontDatabase::families();
    const QStringList& families = Info(face).families;
    const auto first = std::find_if(families.begin(), families.end(), [](const QString& f) {
      return installed.contains(f, Qt::CaseInsensitive);
    });
    family = first != families.end() ? *first : families.front();
  }
  return family;
}

}  // namespace

QFont MakeFont(const FontSpec& wanted) {
  const FaceInfo& info = Info(wanted.face);
  QFont font(Family(wanted.face));
  font.setStyleHint(info.hint);
  font.setFixedPitch(wanted.face == Face::Mono || wanted.face == Face::Digits);
  font.setPixelSize(wanted.pixels);
  font.setBold(wanted.bold);
  font.setItalic(wanted.italic);
  if (wanted.stretch != 0) font.setStretch(wanted.stretch);
  return font;
}

void FitWidth(QLabel& label) {
  label.resize(std::max(label.width(), label.sizeHint().width()), label.height());
}

void ElidingLabel::SetFullText(const QString& text) {
  full_ = text;
  Elide();
}

void ElidingLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  Elide();
}

void ElidingLabel::Elide() {
  // The indent on both sides keeps the text clear of the frame whatever the alignment.
  const int room = contentsRect().width() - 2 * std::max(indent(), 0);
  const QString shown = fontMetrics().elidedText(full_, Qt::ElideMiddle, room);
  setText(shown);
  setToolTip(shown == full_ ? QString() : full_);
}

void BorderedPanel::paintEvent(QPaintEvent* /*event*/) {
  // The border is the window frame colour of Windows; the bevel takes the
  // palette's light and dark shades, as a raised bevel there did.
  QPainter painter(this);
  const QRect edge = rect();
  painter.setPen(Qt::black);
  painter.drawRect(edge.adjusted(0, 0, -1, -1));
  qDrawShadePanel(&painter, edge.adjusted(1, 1, -1, -1), palette(), false, 1);
}

namespace {

class TessilStyle : public QProxyStyle {
 public:
  TessilStyle() : QProxyStyle(QStyleFactory::create("Fusion")) {}

  // The caption is a cell of one text line at 8 pixels from the left; the
  // frame's top line runs through the middle of that cell.
  QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                       const QWidget* widget) const override {
    const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
    if (control == CC_GroupBox && box && (part == SC_GroupBoxLabel || part == SC_GroupBoxFrame)) {
      const int line = box->fontMetrics.height();
      if (part == SC_GroupBoxFrame) return box->rect.adjusted(0, line / 2 - 1, 0, 0);
      const QSize text = box->fontMetrics.size(Qt::TextShowMnemonic, box->text);
      return QRect(box->rect.left() + kCaptionLeft, box->rect.top(), text.width(), line);
    }
    return QProxyStyle::subControlRect(control, option, part, widget);
  }

  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                          QPainter* painter, const QWidget* widget) const override {
    if (const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
        control == CC_GroupBox && box) {
      DrawGroupBox(*box, painter, widget);
      return;
    }
    if (const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
        control == CC_ScrollBar && bar && !(bar->state & State_Enabled)) {
      // A scroll bar that cannot be used has nothing to drag.
      QStyleOptionSlider thumbless = *bar;
      thumbless.subControls &= ~SC_ScrollBarSlider;
      QProxyStyle::drawComplexControl(control, &thumbless, painter, widget);
      return;
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
  }

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    if (element == PE_IndicatorCheckBox && qobject_cast<const QMenu*>(widget)) {
      // A menu's check item: a tick when checked and nothing otherwise.
      if (option->state & State_On) DrawTick(*option, painter);
      return;
    }
    if (element == PE_FrameGroupBox) {
      // Etched: a shadow line with a light line one pixel to its lower right.
      const QRect frame = option->rect.adjusted(0, 0, -1, -1);
      painter->save();
      painter->setPen(option->palette.color(QPalette::Light));
      painter->drawRect(frame.adjusted(1, 1, 0, 0));
      painter->setPen(option->palette.color(QPalette::Dark));
      painter->drawRect(frame.adjusted(0, 0, -1, -1));
      painter->restore();
      return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
  }

 private:
  static constexpr int kCaptionLeft = 8;

  // The tick of a Windows menu: seven columns of three pixels, down for three
  // columns and up for four, in the item's text colour.
  static void DrawTick(const QStyleOption& option, QPainter* painter) {
    constexpr int kSide = 7;
    const QPalette::ColorGroup group =
        option.state & State_Enabled ? QPalette::Active : QPalette::Disabled;
    const QPalette::ColorRole role =
        option.state & State_Selected ? QPalette::HighlightedText : QPalette::Text;
    QPoint top(option.rect.x() + (option.rect.width() - kSide) / 2,
               option.rect.y() + (option.rect.height() - kSide) / 2 + 2);
    painter->save();
    painter->setPen(option.palette.color(group, role));
    for (int column = 0; column < kSide; ++column) {
      painter->drawLine(top, top + QPoint(0, 2));
      top += QPoint(1, column < kSide / 2 ? 1 : -1);
    }
    painter->restore();
  }

  void DrawGroupBox(const QStyleOptionGroupBox& box, QPainter* painter,
                    const QWidget* widget) const {
    if (box.subControls & SC_GroupBoxFrame) {
      QStyleOptionFrame frame;
      frame.QStyleOption::operator=(box);
      frame.rect = subControlRect(CC_GroupBox, &box, SC_GroupBoxFrame, widget);
      // The caption's cell stands over the line.
      QRegion outside(box.rect);
      if (!box.text.isEmpty())
        outside -= subControlRect(CC_GroupBox, &box, SC_GroupBoxLabel, widget);
      painter->save();
      painter->setClipRegion(outside, Qt::IntersectClip);
      drawPrimitive(PE_FrameGroupBox, &frame, painter, widget);
      painter->restore();
    }
    QStyleOptionGroupBox rest = box;
    rest.subControls &= ~SC_GroupBoxFrame;
    QProxyStyle::drawComplexControl(CC_GroupBox, &rest, painter, widget);
  }
};

}  // namespace

QStyle* MakeStyle() {
  return new TessilStyle;
}

QPixmap Picture(const QString& name, QSize size) {
  static const bool loaded = (LoadArtwork(), true);
  (void)loaded;
  // The pictures of the first frame were drawn when the program was built.
  const QResource drawn(
      QStringLiteral(":/drawn/%1@%2x%3").arg(name).arg(size.width()).arg(size.height()));
  if (const QByteArray pixels = drawn.uncompressedData();
      pixels.size() == qsizetype(size.width()) * size.height() * 4) {
    const QImage image(reinterpret_cast<const uchar*>(pixels.constData()), size.width(),
                       size.height(), QImage::Format_ARGB32_Premultiplied);
    return QPixmap::fromImage(image.copy());
  }
  return QPixmap::fromImage(DrawSvg(QStringLiteral(":/artwork/") + name, size));
}

void PictureLabel::SetPicture(const QString& name) {
  picture_ = name;
}

void PictureLabel::showEvent(QShowEvent* event) {
  if (pixmap().isNull() && !picture_.isEmpty()) setPixmap(Picture(picture_, size()));
  QLabel::showEvent(event);
}

QIcon ApplicationIcon() {
  QIcon icon;
  for (int side : {16, 24, 32, 48, 64}) icon.addPixmap(Picture("tessil.svg", {side, side}));
  return icon;
}

}  // namespace tessil
