// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/help_window.h"

#include <QPlainTextEdit>
#include <QScrollBar>

#include "extract/messages.h"
#include "ui/texts.h"

namespace quarrimo {

// Only the first part of what the window shows: the constructor appends the help sections after
// these lines. The contact address is decoded from UTF-8 before it is placed in the text.
QStringList HelpWindow::HelpLines() { return texts::HelpLines(QString::fromUtf8(kContactAddress)); }

HelpWindow::HelpWindow(QWidget* main_window)
    // A dialog frame: fixed size, a close box and nothing else.
    : QDialog(main_window, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                               Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(QStringLiteral("helpWindow"));
  setWindowTitle(texts::Help());
  setModal(false);
  // Tied to the text box geometry below: 8 + 465 leaves 4 pixels at the right, and 8 + 457 leaves
  // 7 at the bottom. Change the two together.
  setFixedSize(477, 472);
  QFont font;
  font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                    QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC")});
  font.setPixelSize(11);
  setFont(font);

  text_ = new QPlainTextEdit(this);
  text_->setObjectName(QStringLiteral("helpText"));
  text_->setGeometry(8, 8, 465, 457);
  text_->setReadOnly(true);
  // Set after setReadOnly, which would otherwise overwrite these flags and drop keyboard
  // selection.
  text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  text_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  text_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  text_->setPlainText((HelpLines() + texts::HelpSections()).join(u'\n'));
}

}  // namespace quarrimo
