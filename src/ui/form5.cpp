/*
 * Builds a small non-modal help dialog whose text is put together once, at construction. HelpLines
 * supplies the lines as a list, and the constructor joins them into a read-only text box that
 * fills the fixed-size window. The dialog is a child of the main window and the text box a child
 * of the dialog, so Qt's parent ownership deletes both.
 */
#include "ui/form5.h"

#include <QPlainTextEdit>
#include <QScrollBar>

#include "extract/messages.h"

namespace quarrimo {

QStringList TForm5::HelpLines() {
  return {
      QStringLiteral("1.本软件特点"),
      QStringLiteral(" ●容易使用."),
      QStringLiteral(" ●速度快."),
      QStringLiteral(" ●解析大部分声音图像（本版本只能解析Flash5及其以上版本）."),
      QStringLiteral(" ●打开IE缓存."),
      QStringLiteral(" ●如果你有无法解析的FLASH，你可以把它发送给我，我来帮助你解析."),
      QStringLiteral("2.欢迎联系我。"),
      QStringLiteral(" ") + QString::fromUtf8(kContactAddress),
      QStringLiteral(" "),
  };
}

TForm5::TForm5(QWidget* main_window)
    // A dialog frame: fixed size, a close box and nothing else.
    : QDialog(main_window, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                               Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(QStringLiteral("Form5"));
  setWindowTitle(QStringLiteral("帮助"));
  setModal(false);
  setFixedSize(477, 472);
  QFont font;
  font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                    QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC")});
  font.setPixelSize(11);
  setFont(font);

  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setGeometry(8, 8, 465, 457);
  Memo1->setReadOnly(true);
  // Must follow setReadOnly, which replaces the interaction flags with its own; the text stays
  // selectable by keyboard as well as by mouse.
  Memo1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Newlines go only between entries, so the last entry, a single space, shows as a blank last
  // line.
  Memo1->setPlainText(HelpLines().join(u'\n'));
}

}  // namespace quarrimo
