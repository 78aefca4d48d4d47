// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/glyphs.h"

#include <QGuiApplication>

namespace quarrimo {
namespace {

// A glyph at its size in device-independent pixels, sharp on screens of any
// pixel ratio (the resources hold 1x and 2x pictures).
QPixmap Glyph(const QString& name, QSize size) {
  // The application's ratio is the highest among its screens; without an application object the
  // picture is taken at 1x.
  const qreal ratio = qGuiApp != nullptr ? qGuiApp->devicePixelRatio() : 1.0;
  // The size stays in device-independent pixels: at ratio 2, an 88 × 35 glyph comes back as up to
  // 176 × 70 real pixels. QIcon may return a smaller picture but does not enlarge one.
  return QIcon(QStringLiteral(":/glyphs/") + name).pixmap(size, ratio);
}

}  // namespace

// Families are tried in order, with SimSun listed under both its English and Chinese names. The
// size is in pixels, so it does not follow the point-to-pixel scale of the screen.
QFont InterfaceFont(int pixel_size) {
  QFont font;
  font.setFamilies({QStringLiteral("SimSun"), QStringLiteral("宋体"), QStringLiteral("NSimSun"),
                    QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"),
                    QStringLiteral("Noto Sans SC")});
  font.setPixelSize(pixel_size);
  return font;
}

QPixmap CacheGlyph() { return Glyph(QStringLiteral("cache.png"), {88, 35}); }
QPixmap OpenGlyph() { return Glyph(QStringLiteral("open.png"), {37, 35}); }
QPixmap SaveGlyph() { return Glyph(QStringLiteral("save.png"), {34, 35}); }
QPixmap HelpGlyph() { return Glyph(QStringLiteral("help.png"), {30, 33}); }
QPixmap ZoomInGlyph() { return Glyph(QStringLiteral("zoom-in.png"), {34, 35}); }
QPixmap ZoomOutGlyph() { return Glyph(QStringLiteral("zoom-out.png"), {34, 35}); }
QPixmap FitGlyph() { return Glyph(QStringLiteral("fit.png"), {34, 35}); }

QIcon WindowIcon() {
  QIcon icon;
  // Both sizes go into one icon, so Qt can pick the closer one for each use instead of shrinking
  // the larger.
  icon.addFile(QStringLiteral(":/icons/quarrimo-16.png"), {16, 16});
  icon.addFile(QStringLiteral(":/icons/quarrimo-32.png"), {32, 32});
  return icon;
}

}  // namespace quarrimo
