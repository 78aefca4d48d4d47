#include "ui/glyphs.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

namespace quarrimo {
namespace {

// The buttons are 30 high and centre their glyphs, so a 35-high glyph loses
// its top two and bottom three rows, and the button's bevel takes one more
// on each side: pictures are drawn in rows 4 to 17, labels from row 18.
constexpr int kIconTop = 4;
constexpr int kLabelTop = 18;

QImage Canvas(int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  return image;
}

void Label(QPainter& painter, const QRect& box, const QString& text, int pixel_size = 12) {
  painter.setFont(InterfaceFont(pixel_size));
  painter.setPen(Qt::black);
  painter.drawText(box, Qt::AlignHCenter | Qt::AlignTop, text);
}

void MagnifyingGlass(QPainter& painter, QPoint centre, int radius) {
  painter.setPen(QPen(QColor(0x80, 0x50, 0x20), 4, Qt::SolidLine, Qt::RoundCap));
  const QPoint handle_start = centre + QPoint(radius - 1, radius - 1);
  painter.drawLine(handle_start, handle_start + QPoint(radius, radius));
  painter.setPen(QPen(QColor(0x30, 0x30, 0x30), 2));
  painter.setBrush(QColor(0xb0, 0xe0, 0xff));
  painter.drawEllipse(centre, radius, radius);
  painter.setPen(QPen(Qt::white, 1.5));
  painter.drawArc(QRect(centre - QPoint(radius - 3, radius - 3), QSize(radius, radius)), 90 * 16, 90 * 16);
}

}  // namespace

QFont InterfaceFont(int pixel_size) {
  QFont font;
  font.setFamilies({QStringLiteral("SimSun"), QStringLiteral("宋体"), QStringLiteral("NSimSun"),
                    QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"),
                    QStringLiteral("Noto Sans SC")});
  font.setPixelSize(pixel_size);
  return font;
}

QPixmap CacheGlyph() {
  QImage image = Canvas(88, 35);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  MagnifyingGlass(painter, QPoint(16, 14), 8);
  painter.setRenderHint(QPainter::Antialiasing, false);
  Label(painter, QRect(32, 9, 54, 16), QStringLiteral("IE缓存"), 13);
  painter.end();
  return QPixmap::fromImage(image);
}

QPixmap OpenGlyph() {
  QImage image = Canvas(37, 35);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  // Folder: back, then the open flap leaning forward.
  painter.setPen(QPen(QColor(0x60, 0x48, 0x00), 1));
  painter.setBrush(QColor(0xe8, 0xc0, 0x40));
  painter.drawPolygon(QPolygon({{9, 8}, {14, 8}, {16, 10}, {25, 10}, {25, 17}, {9, 17}}));
  painter.setBrush(QColor(0xff, 0xe0, 0x70));
  painter.drawPolygon(QPolygon({{9, 17}, {12, 12}, {28, 12}, {25, 17}}));
  // Green arrow rising over the folder.
  painter.setPen(QPen(QColor(0x00, 0x90, 0x20), 2.5, Qt::SolidLine, Qt::RoundCap));
  painter.setBrush(Qt::NoBrush);
  QPainterPath arc;
  arc.moveTo(17, 9);
  arc.quadTo(20, kIconTop, 26, kIconTop + 1);
  painter.drawPath(arc);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0x00, 0x90, 0x20));
  painter.drawPolygon(QPolygon({{25, kIconTop - 2}, {30, kIconTop + 1}, {25, kIconTop + 5}}));
  painter.setRenderHint(QPainter::Antialiasing, false);
  Label(painter, QRect(0, kLabelTop, 37, 13), QStringLiteral("打开"));
  painter.end();
  return QPixmap::fromImage(image);
}

QPixmap SaveGlyph() {
  QImage image = Canvas(34, 35);
  QPainter painter(&image);
  // Disk body with a cut corner.
  painter.setPen(QColor(0x00, 0x00, 0x40));
  painter.setBrush(QColor(0x20, 0x40, 0xa0));
  painter.drawPolygon(QPolygon({{10, kIconTop}, {22, kIconTop}, {24, kIconTop + 2}, {24, 17}, {10, 17}}));
  // Label area at the top and the metal shutter at the bottom.
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::white);
  painter.drawRect(12, kIconTop + 1, 10, 5);
  painter.setBrush(QColor(0xc0, 0xc0, 0xc0));
  painter.drawRect(13, 12, 8, 5);
  painter.setBrush(QColor(0x20, 0x40, 0xa0));
  painter.drawRect(18, 13, 2, 3);
  Label(painter, QRect(0, kLabelTop, 34, 13), QStringLiteral("保存"));
  painter.end();
  return QPixmap::fromImage(image);
}

QPixmap HelpGlyph() {
  QImage image = Canvas(30, 33);
  QPainter painter(&image);
  // Cover, then the page edges along the right and the bottom.
  painter.setPen(QColor(0x40, 0x00, 0x00));
  painter.setBrush(QColor(0xb0, 0x20, 0x20));
  painter.drawRect(8, 3, 12, 12);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0xf0, 0xf0, 0xe0));
  painter.drawRect(21, 4, 2, 12);
  painter.drawRect(9, 16, 14, 1);
  painter.setBrush(QColor(0x60, 0x10, 0x10));
  painter.drawRect(8, 3, 2, 13);  // spine
  QFont mark = InterfaceFont(12);
  mark.setBold(true);
  painter.setFont(mark);
  painter.setPen(QColor(0xff, 0xf0, 0x60));
  painter.drawText(QRect(10, 3, 10, 12), Qt::AlignCenter, QStringLiteral("?"));
  Label(painter, QRect(0, kLabelTop - 1, 30, 13), QStringLiteral("帮助"));
  painter.end();
  return QPixmap::fromImage(image);
}

QIcon WindowIcon() {
  QImage image = Canvas(32, 32);
  QPainter painter(&image);
  // A film frame holding a picture: what the tool takes movies apart into.
  painter.setPen(Qt::black);
  painter.setBrush(QColor(0x80, 0x00, 0x00));
  painter.drawRect(2, 4, 27, 23);
  painter.setBrush(Qt::white);
  for (int y = 6; y < 26; y += 5) {
    painter.drawRect(4, y, 2, 2);
    painter.drawRect(25, y, 2, 2);
  }
  painter.setBrush(QColor(0x00, 0xff, 0xff));
  painter.drawRect(8, 8, 15, 15);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0x00, 0x80, 0x00));
  painter.drawPolygon(QPolygon({{9, 23}, {14, 14}, {19, 23}}));
  painter.setBrush(QColor(0xff, 0xff, 0x00));
  painter.drawEllipse(17, 10, 4, 4);
  painter.end();

  // Keep to the sixteen colours of the classic palette.
  const QList<QRgb> palette = {0xff000000, 0xff800000, 0xff008000, 0xff808000, 0xff000080, 0xff800080,
                               0xff008080, 0xffc0c0c0, 0xff808080, 0xffff0000, 0xff00ff00, 0xffffff00,
                               0xff0000ff, 0xffff00ff, 0xff00ffff, 0xffffffff};
  QImage reduced = image.convertToFormat(QImage::Format_Indexed8, palette, Qt::ThresholdDither);
  // Transparent pixels came out black; restore them from the original's alpha.
  QImage result = reduced.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      if (qAlpha(image.pixel(x, y)) == 0) result.setPixel(x, y, qRgba(0, 0, 0, 0));
  return QIcon(QPixmap::fromImage(result));
}

}  // namespace quarrimo
