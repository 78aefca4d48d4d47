// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every text the window shows the user, in one place: captions, menus,
// status texts, hints, questions, errors, the names screen readers read and
// what `quarrimo` answers on the command line. The texts the core shows
// (problems, the open result) live in extract/messages.h.

#include <QString>
#include <QStringList>
#include <cstdint>

namespace quarrimo::texts {

// ---- the program on the command line, before any window
inline QString Usage() {
  return QStringLiteral(
      "Usage: quarrimo [FILE]\n"
      "       quarrimo --benchmark-open FILE\n"
      "\n"
      "  FILE                     show FILE in the file pane\n"
      "  --benchmark-open FILE    open FILE as a double-click in the file pane does,\n"
      "                           then exit (status 0 once the list is filled)\n"
      "  -h, --help               this text\n"
      "  --version                the program's version\n");
}
inline QString VersionLine(const QString& version) { return QStringLiteral("quarrimo ") + version; }

// ---- the main window, its menus and toolbar
// The application's name: the caption of the program's own message boxes.
inline QString ApplicationTitle() { return QStringLiteral("Dormiset"); }
inline QString WindowTitle() { return QStringLiteral("Quarrimo助手"); }
// The title while a movie is open.
inline QString WindowTitleFor(const QString& movie_name) { return movie_name + QStringLiteral(" - ") + WindowTitle(); }
inline QString FileMenu() { return QStringLiteral("文件"); }
inline QString OpenItem() { return QStringLiteral("打开.."); }
inline QString SaveAsItem() { return QStringLiteral("另存为.."); }
inline QString SaveAllItem() { return QStringLiteral("全部另存为…"); }
inline QString SaveSelectedItem() { return QStringLiteral("保存选中项…"); }
inline QString ExitItem() { return QStringLiteral("退出"); }
inline QString ViewMenu() { return QStringLiteral("查看"); }
inline QString ZoomIn() { return QStringLiteral("放大"); }
inline QString ZoomOut() { return QStringLiteral("缩小"); }
inline QString ActualSize() { return QStringLiteral("实际大小"); }
inline QString FitToWindow() { return QStringLiteral("适合窗口"); }
inline QString Play() { return QStringLiteral("播放"); }
inline QString Pause() { return QStringLiteral("暂停"); }
inline QString Resume() { return QStringLiteral("继续"); }
inline QString Stop() { return QStringLiteral("停止"); }
inline QString ToolsMenu() { return QStringLiteral("工具"); }
inline QString ExeToSwf() { return QStringLiteral("EXE->SWF"); }
inline QString SwfToExe() { return QStringLiteral("SWF->EXE"); }
inline QString SettingsMenu() { return QStringLiteral("设置"); }
inline QString AddContextMenuItem() { return QStringLiteral(" 集成到系统右键"); }
inline QString RemoveContextMenuItem() { return QStringLiteral("从系统右键删除"); }
inline QString AllMedia() { return QStringLiteral("全部媒体"); }
inline QString Help() { return QStringLiteral("帮助"); }
inline QString HelpContents() { return QStringLiteral("内容"); }
inline QString AboutItem() { return QStringLiteral("关于..."); }
inline QString ItemSaveAs() { return QStringLiteral("另存为..."); }
inline QString CacheButton() { return QStringLiteral("IE缓存"); }
inline QString OpenButton() { return QStringLiteral("打开"); }
inline QString SaveButton() { return QStringLiteral("保存"); }
inline QString CacheShownTip() { return QStringLiteral("勾选时，左边列出IE缓存中的 SWF 文件"); }
// The dialogs' filters, their patterns with them: the open dialog's one
// entry, whose description is its pattern, and the save dialog's of an
// item's kind.
inline QString OpenFilter() { return QStringLiteral("*.swf (*.swf)"); }
inline QString SaveFilter(const QString& kind) { return QStringLiteral("*.") + kind; }

// ---- names for screen readers
inline QString CacheShownName() { return QStringLiteral("IE缓存列表"); }
inline QString DrivesName() { return QStringLiteral("驱动器"); }
inline QString FoldersName() { return QStringLiteral("文件夹"); }
inline QString FilesName() { return QStringLiteral("SWF 文件"); }
inline QString CacheListName() { return QStringLiteral("IE缓存中的 SWF 文件"); }
inline QString ItemListName() { return QStringLiteral("资源列表"); }
inline QString ProblemListName() { return QStringLiteral("问题列表"); }
inline QString KindFilterName() { return QStringLiteral("类型筛选"); }
inline QString ProgressName() { return QStringLiteral("进度"); }
inline QString PreviewName() { return QStringLiteral("预览"); }
inline QString StatusBarName() { return QStringLiteral("状态栏"); }
inline QString SeekName() { return QStringLiteral("播放位置"); }
inline QString VolumeName() { return QStringLiteral("音量"); }

// ---- the item table and the problems list
inline QStringList ItemColumns() {
  return {QStringLiteral("名称"), QStringLiteral("类型"), QStringLiteral("大小"), QStringLiteral("尺寸"),
          QStringLiteral("时长")};
}
inline QStringList KindFamilies() {
  return {QStringLiteral("全部"), QStringLiteral("图片"), QStringLiteral("声音"), QStringLiteral("视频"),
          QStringLiteral("数据"), QStringLiteral("形状"), QStringLiteral("字体"), QStringLiteral("文本"),
          QStringLiteral("按钮")};
}
inline QStringList ProblemColumns() { return {QStringLiteral("代码"), QStringLiteral("项目"), QStringLiteral("说明")}; }

// ---- status texts
inline QString ContextMenuAdded() { return QStringLiteral("已集成到系统右键"); }
inline QString ContextMenuRemoved() { return QStringLiteral("已从系统右键删除"); }
inline QString ModeDefault() { return QStringLiteral("模式：默认"); }
inline QString ModeAllMedia() { return QStringLiteral("模式：全部媒体"); }
inline QString ProblemCount(std::uint64_t n) { return QStringLiteral("%1 个问题").arg(n); }
inline QString SavedFiles(int n) { return QStringLiteral("已保存 %1 个文件").arg(n); }
inline QString Bytes(std::uint64_t n) { return QString::number(n) + QStringLiteral(" 字节"); }
// A size of 1024 bytes and more: its number, then 1024, 1024², … of bytes.
inline QStringList SizeUnits() {
  return {QStringLiteral("KB"), QStringLiteral("MB"), QStringLiteral("GB"), QStringLiteral("TB")};
}
// What the open movie's header says, in the status bar: its version, its
// compression, its stage in pixels, its frame rate and its frame count; the
// same as a screen reader says it; and the tooltip's whole, with the
// movie's length as its header states it.
inline QString Uncompressed() { return QStringLiteral("未压缩"); }
inline QString Zlib() { return QStringLiteral("zlib"); }
inline QString Lzma() { return QStringLiteral("LZMA"); }
inline QString CompressedWith(const QString& method) { return method + QStringLiteral(" 压缩"); }
inline QString MovieHeaderPanel(int version, const QString& compression, const QString& width, const QString& height,
                                const QString& rate, int frames) {
  return QStringLiteral("SWF %1 · %2 · %3 × %4 · %5 帧/秒 · %6 帧")
      .arg(QString::number(version), compression, width, height, rate, QString::number(frames));
}
inline QString MovieHeaderSpoken(int version, const QString& compression, const QString& width, const QString& height,
                                 const QString& rate, int frames) {
  return QStringLiteral("影片：SWF %1，%2，%3 × %4 像素，%5 帧/秒，%6 帧")
      .arg(QString::number(version), compression, width, height, rate, QString::number(frames));
}
inline QString MovieHeaderTip(int version, const QString& compression, const QString& width, const QString& height,
                              const QString& rate, int frames, std::uint32_t length, bool compressed) {
  return QStringLiteral("SWF 版本 %1，%2\n舞台：%3 × %4 像素\n帧频：%5 帧/秒\n帧数：%6\n长度：%7 字节%8")
      .arg(QString::number(version), compression, width, height, rate, QString::number(frames),
           QString::number(length), compressed ? QStringLiteral("（解压后）") : QString());
}
// A picture's or a video's size in the item table.
inline QString Dimensions(int width, int height) { return QStringLiteral("%1 × %2").arg(width).arg(height); }

// ---- the preview's hints and panels
inline QString OpenHint() { return QStringLiteral("在左边选中一个 SWF 文件，双击它或按回车键打开。"); }
inline QString NothingListed() { return QStringLiteral("这个 SWF 文件中没有可以列出的图片或声音。"); }
inline QString SoundHint() { return QStringLiteral("声音：点左下角的“播放”或按 Ctrl+P 收听。"); }
inline QString EmptyVideoHint() { return QStringLiteral("这段视频没有任何帧。"); }
// Preview::Description appends this while fitting is on, as in "40×30 像素，缩放 100%（适合窗口）".
inline QString FittedSuffix() { return QStringLiteral("（适合窗口）"); }
inline QString PictureDescription(int width, int height, const QString& percent) {
  // percent arrives as finished text with its own percent sign. It goes in last, so no later arg
  // call searches it for placeholders.
  return QStringLiteral("%1×%2 像素，缩放 %3").arg(width).arg(height).arg(percent);
}
inline QString Semicolon() { return QStringLiteral("；"); }

inline QString DataPanel(const QString& kind, const QString& size, std::uint64_t bytes, int items) {
  QString text = QStringLiteral("数据（%1）\n大小：%2").arg(kind, size);
  if (bytes >= 1024) text += QStringLiteral("（%1 字节）").arg(bytes);
  if (items >= 0) text += QStringLiteral("\n这个嵌入的 SWF 列出 %1 个项目").arg(items);
  return text;
}
inline QString FontPanel(const QString& kind, const QString& name, int glyphs, const QString& size) {
  QString text = QStringLiteral("字体（%1）").arg(kind);
  if (!name.isEmpty()) text += QStringLiteral("\n名称：%1").arg(name);
  if (glyphs >= 0) text += QStringLiteral("\n%1 个字形").arg(glyphs);
  return text + QStringLiteral("\n大小：%1").arg(size);
}
// A text item's characters (HTML's tags left out), the first ones when it
// is long.
inline QString TextPanel(const QString& kind, QString text, const QString& size) {
  constexpr qsizetype kMostShown = 2000;
  if (text.size() > kMostShown) text = text.left(kMostShown) + QStringLiteral("…");
  return QStringLiteral("文本（%1）\n\n%2\n\n大小：%3").arg(kind, text, size);
}
inline QString SoundPanel(const QString& format, std::uint32_t rate, int channels, const QString& size,
                          const QString& duration) {
  QString text = QStringLiteral("声音数据（%1）\n").arg(format);
  if (rate > 0) text += QStringLiteral("%1 Hz，").arg(rate);
  if (channels == 1) text += QStringLiteral("单声道，");
  else if (channels == 2) text += QStringLiteral("立体声，");
  text += QStringLiteral("大小 %1").arg(size);
  if (!duration.isEmpty()) text += QStringLiteral("，时长 %1").arg(duration);
  text += QStringLiteral("\n打开“设置→全部媒体”后可以播放。");
  return text;
}
inline QString CharacterPlace(int id) { return QStringLiteral("字符 %1").arg(id); }
inline QString TagPlace(int code) { return QStringLiteral("标签 %1").arg(code); }

// ---- playing
inline QString Video() { return QStringLiteral("视频"); }
inline QString FramesPerSecond(double fps) { return QStringLiteral("，%1 帧/秒").arg(fps, 0, 'g', 4); }
inline QString Mono() { return QStringLiteral("单声道"); }
inline QString Stereo() { return QStringLiteral("立体声"); }
inline QString Channels(int n) { return QStringLiteral("%1 声道").arg(n); }
inline QString SoundDescription(int rate, const QString& channels) {
  return QStringLiteral("声音，%1 Hz，").arg(rate) + channels;
}
inline QString LengthPrefix() { return QStringLiteral("，时长 "); }
// The time played beside the whole length, under the preview.
inline QString PlayTime(const QString& played, const QString& length) {
  return played + QStringLiteral(" / ") + length;
}
inline QString VideoFailed() { return QStringLiteral("视频无法播放："); }
inline QString SoundFailed() { return QStringLiteral("声音无法播放："); }
inline QString NoSoundDevice() { return QStringLiteral("没有可用的声音设备，无法播放"); }
inline QString SoundDeviceFailed() { return QStringLiteral("声音设备出错，播放已停止"); }
inline QString SoundDeviceUnavailable() { return QStringLiteral("声音设备无法打开，无法播放"); }
// A video and the sound stream of its timeline.
inline QString VideoWithSound(const QString& line) { return QStringLiteral("与声音流 %1 一起播放").arg(line); }
inline QString VideoWithoutSound() { return QStringLiteral("无声播放：影片在这段视频的时间轴上没有声音流"); }
inline QString VideoSilentNoDevice() { return QStringLiteral("无声播放：没有可用的声音设备"); }
inline QString VideoSilentDeviceFailed() { return QStringLiteral("无声播放：声音设备无法打开"); }
inline QString VideoSilentTrackFailed() { return QStringLiteral("无声播放：声音流无法解码："); }
inline QString PlayNoteName() { return QStringLiteral("视频的声音"); }

// ---- saving
inline QString ReplaceAll() { return QStringLiteral("全部替换"); }
inline QString SkipExisting() { return QStringLiteral("跳过已有文件"); }
inline QString Cancel() { return QStringLiteral("取消"); }
inline QString ChooseSaveFolder() { return QStringLiteral("选择保存的文件夹"); }
inline QString Saving() { return QStringLiteral("正在保存…"); }
// ---- long work that can be cancelled
inline QString Opening() { return QStringLiteral("正在打开影片…"); }
inline QString MakingPreview() { return QStringLiteral("正在制作预览…"); }
inline QString ReplaceExistingQuestion(int count, const QString& first) {
  return count == 1 ? QStringLiteral("“%1”已存在。\n要替换它吗？").arg(first)
                    : QStringLiteral("有 %1 个文件已存在，第一个是“%2”。\n要替换它们吗？").arg(count).arg(first);
}
inline QString ConfirmReplace() { return QStringLiteral("确认替换"); }
inline QString ConfirmSaveAs() { return QStringLiteral("确认另存为"); }
inline QString ReplaceQuestion(const QString& file_name) {
  return QStringLiteral("“%1”已存在。\n要替换它吗？").arg(file_name);
}

// ---- errors, in English as the window has always said them: a file name
// the file pane has no file for, and a picture that does not decode
inline QString InvalidFileName(const QString& path) { return QStringLiteral("Invalid file name - ") + path; }
inline QString JpegNotValid() { return QStringLiteral("JPEG image is not valid"); }
inline QString PngNotValid() { return QStringLiteral("PNG image is not valid"); }
inline QString GifNotValid() { return QStringLiteral("GIF image is not valid"); }
inline QString BitmapNotValid() { return QStringLiteral("Bitmap image is not valid"); }

// ---- About: the maker's line, then the licence's notice under it
inline QString About(const QString& contact, const QString& version) {
  return QStringLiteral("Quarrimo 项目组制作(") + contact + QStringLiteral(")\n\nQuarrimo ") + version +
         QStringLiteral("\n本程序是自由软件：你可以按 GNU 通用公共许可证第 3 版或（由你选择）任何更新版本"
                        "（GPL-3.0-or-later）的条款复制、修改和发布它。\n本程序不提供任何担保。");
}

// "Cannot create file "x": No space left on device" as 无法创建文件“x”：No
// space left on device; a text of no known form is returned as it is.
QString InChinese(const QString& english);

// ---- the help window: its nine lines, then the sections on keys, zoom,
// the two modes, playing, saving all and the command line
QStringList HelpLines(const QString& contact);
// Sections 3 to 8 quote captions, shortcuts and the command line's options, so a change to one of
// those needs the same change in the help text.
QStringList HelpSections();

}  // namespace quarrimo::texts
