// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/texts.h"

namespace quarrimo::texts {

// Builds the help window's lines and rewrites known English error messages in Chinese. The help
// lists are fixed text except for the contact, which HelpLines puts on a line of its own.
// InChinese tries its file patterns first, then the zlib prefix, and hands back unchanged what
// matches neither.
QStringList HelpLines(const QString& contact) {
  return {
      QStringLiteral("1.本软件特点"),
      QStringLiteral(" ●容易使用."),
      QStringLiteral(" ●速度快."),
      QStringLiteral(" ●解析大部分声音图像（本版本只能解析Flash5及其以上版本）."),
      QStringLiteral(" ●打开IE缓存."),
      QStringLiteral(" ●如果你有无法解析的FLASH，你可以把它发送给我，我来帮助你解析."),
      QStringLiteral("2.欢迎联系我。"),
      QStringLiteral(" ") + contact,
      QStringLiteral(" "),
  };
}

// The system's and the libraries' English words that reach the user, in
// Chinese with the system's own reason after them.
QString InChinese(const QString& english) {
  // The start includes the opening quote, so the file name begins right after it. In the Chinese
  // text %1 takes the name and %2 the reason.
  struct Pattern {
    const char* start;
    const char* chinese;
  };
  static const Pattern patterns[] = {
      {"Cannot create file \"", "无法创建文件“%1”：%2"},
      {"Stream write error in \"", "写入文件“%1”时出错：%2"},
      {"Cannot open file \"", "无法打开文件“%1”：%2"},
      {"Read error in \"", "读取文件“%1”时出错：%2"},
  };
  for (const Pattern& p : patterns) {
    const QString start = QString::fromLatin1(p.start);
    if (!english.startsWith(start)) continue;
    // For Cannot open file "a.swf": Access denied, the start is 18 characters long and the closing
    // mark is found at 23, so the name is the 5 characters from 18 and the reason begins at 26,
    // past the quote, colon and space.
    const qsizetype end = english.indexOf(QStringLiteral("\": "), start.size());
    if (end < 0) break;
    // Both values go in with one arg call: chained calls would also replace a %2 that happens to
    // stand in the file name.
    return QString::fromUtf8(p.chinese).arg(english.mid(start.size(), end - start.size()), english.mid(end + 3));
  }
  const QString zlib = QStringLiteral("zlib: ");
  if (english.startsWith(zlib)) return QStringLiteral("压缩数据已损坏：") + english.mid(zlib.size());
  return english;
}

// The numbering goes on from HelpLines, which ends with section 2; a section added there means
// renumbering these.
QStringList HelpSections() {
  return {
      QStringLiteral("3.按键"),
      QStringLiteral(" ●Ctrl+O 打开，Ctrl+S 另存为，Ctrl+Shift+S 全部另存为，Ctrl+Q 退出，F1 帮助."),
      QStringLiteral(" ●Tab 在各个窗格之间移动；在文件列表中按回车键打开选中的 SWF 文件."),
      QStringLiteral(" ●在文件夹和文件列表中直接键入名字的开头，可以跳到那一项."),
      QStringLiteral(" ●Alt 加菜单名的首字母打开菜单：Alt+F 文件，Alt+V 查看，Alt+T 工具，Alt+S 设置，Alt+H 帮助."),
      QStringLiteral("4.缩放"),
      QStringLiteral(" ●放大 Ctrl+加号，缩小 Ctrl+减号，实际大小 Ctrl+0，也可以按住 Ctrl 转动滚轮."),
      QStringLiteral(" ●“适合窗口”让每张图片正好填满预览区."),
      QStringLiteral(" ●点一下图片后，方向键移动图片，Home 键让它回到原处."),
      QStringLiteral("5.两种模式"),
      QStringLiteral(" ●默认模式列出图片和声音数据，和以前一样."),
      QStringLiteral(" ●设置→全部媒体：还列出视频、嵌入的 SWF 和其他数据，声音保存为可以播放的文件."),
      QStringLiteral(" ●切换模式时，已打开的 SWF 文件会立即重新列出."),
      QStringLiteral("6.播放"),
      QStringLiteral(" ●全部媒体模式下，声音和视频可以播放、暂停、拖动进度和调节音量（Ctrl+P 播放或停止，Ctrl+Space 暂停或继续）."),
      QStringLiteral(" ●影片在视频的同一时间轴上有声音流时，视频和它一起播放；否则预览下方说明视频无声播放及原因."),
      QStringLiteral("7.全部保存"),
      QStringLiteral(" ●文件→全部另存为… 把所有项目保存到一个文件夹；文件→保存选中项… 只保存列表中选中的项目."),
      QStringLiteral(" ●文件名和命令行 quarrimo-extract -o 写出的完全一样；已有的文件会先询问."),
      QStringLiteral(" ●也可以把项目从列表拖到文件管理器中，或把 SWF 文件拖到窗口上打开."),
      QStringLiteral("8.命令行"),
      QStringLiteral(" ●quarrimo-extract 电影.swf -o 文件夹  把所有项目保存到文件夹."),
      QStringLiteral(" ●quarrimo-extract --help 列出全部选项."),
  };
}

}  // namespace quarrimo::texts
