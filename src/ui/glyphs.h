// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The pictures of the main window, from the program's resources: the toolbar
// glyphs (each with its label inside the picture, as the buttons show
// nothing else) and the window icon. Also the interface font.

#include <QFont>
#include <QIcon>
#include <QPixmap>

namespace quarrimo {

// SimSun at `pixel_size`, falling back to a CJK font that is installed, so
// that Chinese texts render where SimSun is missing.
QFont InterfaceFont(int pixel_size);

QPixmap CacheGlyph();  // 88 × 35: magnifying glass, "IE缓存"
QPixmap OpenGlyph();   // 37 × 35: open folder under a green arrow, "打开"
QPixmap SaveGlyph();   // 34 × 35: floppy disk, "保存"
QPixmap HelpGlyph();   // 30 × 33: closed book with a question mark, "帮助"
QPixmap ZoomInGlyph();   // 34 × 35: magnifying glass with a plus, "放大"
QPixmap ZoomOutGlyph();  // 34 × 35: magnifying glass with a minus, "缩小"
QPixmap FitGlyph();      // 34 × 35: a picture inside a frame of arrows, "适合"

// A film frame holding a picture, in the 16 colours of the classic palette.
QIcon WindowIcon();

}  // namespace quarrimo
