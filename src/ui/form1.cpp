#include "ui/form1.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QScreen>
#include <QSettings>
#include <QShortcut>
#include <QStyle>
#include <limits>
#include <span>
#include <stdexcept>

#include "codec/jpeg_decoder.h"
#include "extract/messages.h"
#include "platform/file_io.h"
#include "platform/utf8_path.h"
#include "shell/context_menu.h"
#include "shell/settings_marker.h"
#include "ui/browsing_panes.h"
#include "ui/controls.h"
#include "ui/form5.h"
#include "ui/glyphs.h"
#include "ui/presenter.h"
#include "ui/player.h"
#include "ui/preview.h"

namespace quarrimo {
namespace {

// What the empty preview says until a movie is open, and once an open movie
// turns out to hold nothing to list.
const QString kOpenHint = QStringLiteral("在左边选中一个 SWF 文件，双击它或按回车键打开。");
const QString kNothingListed = QStringLiteral("这个 SWF 文件中没有可以列出的图片或声音。");
const QString kSoundHint = QStringLiteral("声音：点左下角的“播放”或按 Ctrl+P 收听。");
const QString kEmptyVideoHint = QStringLiteral("这段视频没有任何帧。");

std::filesystem::path ToPath(const QString& path) {
#ifdef _WIN32
  return std::filesystem::path(path.toStdWString());
#else
  return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

QString FromPath(const std::filesystem::path& path) {
#ifdef _WIN32
  return QString::fromStdWString(path.wstring());
#else
  return QFile::decodeName(QByteArray::fromStdString(path.string()));
#endif
}

QString FromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The user's own settings, in the per-user configuration folder.
QSettings UserSettings() {
  return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("quarrimo"),
                   QStringLiteral("quarrimo"));
}

QFrame* Separator(QWidget* parent, const char* name, int left) {
  auto* separator = new QFrame(parent);
  separator->setObjectName(QString::fromLatin1(name));
  separator->setFrameStyle(QFrame::VLine | QFrame::Sunken);
  separator->setGeometry(left, 2, 8, 30);
  return separator;
}

QAction* MenuItem(QMenu* menu, const char* name, const QString& caption, bool enabled = true) {
  QAction* action = menu->addAction(caption);
  action->setObjectName(QString::fromLatin1(name));
  action->setEnabled(enabled);
  return action;
}

QImage ImageFromData(std::span<const std::uint8_t> bytes, const char* format, const char* invalid) {
  QImage image;
  if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()) ||
      !image.loadFromData(bytes.data(), static_cast<int>(bytes.size()), format))
    throw std::runtime_error(invalid);
  return image;
}

QImage ImageFromJpeg(const ItemBytes& jpeg, std::uint64_t max_pixels) {
  const DecodedPixels pixels = DecodeJpeg(jpeg.Pieces(), max_pixels);
  const auto row = static_cast<std::size_t>(pixels.width) * 3;
  if (pixels.width <= 0 || pixels.height <= 0 || row > static_cast<std::size_t>(std::numeric_limits<int>::max()) ||
      pixels.rgb.size() / row < static_cast<std::size_t>(pixels.height))
    throw std::runtime_error("JPEG image is not valid");
  const QImage view(pixels.rgb.data(), pixels.width, pixels.height, static_cast<qsizetype>(row),
                    QImage::Format_RGB888);
  return view.copy();  // the decoded pixels go away with this function
}

}  // namespace

Tform1::Tform1(Presenter& presenter, StartupInfo startup)
    : QMainWindow(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                               Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                               Qt::MSWindowsFixedSizeDialogHint),
      presenter_(presenter),
      startup_(std::move(startup)),
      extractor_(catalogue_, *this, limits_) {
  setObjectName(QStringLiteral("form1"));
  setWindowTitle(QStringLiteral("Quarrimo助手"));
  setWindowIcon(WindowIcon());
  setFont(InterfaceFont(12));

  auto* client = new QWidget(this);
  client->setFixedSize(755, 448);
  setCentralWidget(client);
  BuildMenus();
  BuildToolbar();
  BuildPanes();
  BuildAccessKeys();
  Wire();

  // The window cannot be resized: it keeps the size of its menu bar and client area.
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  adjustSize();
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());

  // The keyboard starts where a movie is chosen: Enter opens the selected one.
  FileListBox1->setFocus(Qt::OtherFocusReason);
  Guarded([this] { FormCreate(); });
}

Tform1::~Tform1() {
  // The walk may still hold the cache component's callback into this window.
  IECache1.OnEntry = nullptr;
}

void Tform1::BuildMenus() {
  MainMenu1 = menuBar();
  MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
  // The menu bar belongs inside the window, whatever the desktop's global menu does.
  MainMenu1->setNativeMenuBar(false);

  File1 = MainMenu1->addMenu(QStringLiteral("文件"));
  File1->setObjectName(QStringLiteral("File1"));
  Open1 = MenuItem(File1, "Open1", QStringLiteral("打开.."));
  Open1->setShortcut(QKeySequence::Open);
  Saveas2 = MenuItem(File1, "Saveas2", QStringLiteral("另存为.."), false);
  Saveas2->setShortcut(QKeySequence::Save);
  Exit1 = MenuItem(File1, "Exit1", QStringLiteral("退出"));
  Exit1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

  View1 = MainMenu1->addMenu(QStringLiteral("查看"));
  View1->setObjectName(QStringLiteral("View1"));
  ZoomIn1 = MenuItem(View1, "ZoomIn1", QStringLiteral("放大"), false);
  // Ctrl and "=" as well: on most keyboards "+" needs Shift.
  ZoomIn1->setShortcuts({QKeySequence(QKeySequence::ZoomIn), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
  ZoomOut1 = MenuItem(View1, "ZoomOut1", QStringLiteral("缩小"), false);
  ZoomOut1->setShortcut(QKeySequence::ZoomOut);
  ActualSize1 = MenuItem(View1, "ActualSize1", QStringLiteral("实际大小"), false);
  ActualSize1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
  View1->addSeparator();
  FitToWindow1 = MenuItem(View1, "FitToWindow1", QStringLiteral("适合窗口"));
  FitToWindow1->setCheckable(true);
  View1->addSeparator();
  PlayStop1 = MenuItem(View1, "PlayStop1", QStringLiteral("播放"), false);
  PlayStop1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
  PlayStop1->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));

  tools1 = MainMenu1->addMenu(QStringLiteral("工具"));
  tools1->setObjectName(QStringLiteral("tools1"));
  EXESWF1 = MenuItem(tools1, "EXESWF1", QStringLiteral("EXE->SWF"), false);
  SWFEXE1 = MenuItem(tools1, "SWFEXE1", QStringLiteral("SWF->EXE"), false);

  Options1 = MainMenu1->addMenu(QStringLiteral("设置"));
  Options1->setObjectName(QStringLiteral("Options1"));
  Addtorightmenu1 = MenuItem(Options1, "Addtorightmenu1", QStringLiteral(" 集成到系统右键"));
  Deletefromrightmenu1 = MenuItem(Options1, "Deletefromrightmenu1", QStringLiteral("从系统右键删除"));
  AllMedia1 = MenuItem(Options1, "AllMedia1", QStringLiteral("全部媒体"));
  AllMedia1->setCheckable(true);

  Help1 = MainMenu1->addMenu(QStringLiteral("帮助"));
  Help1->setObjectName(QStringLiteral("Help1"));
  Contents1 = MenuItem(Help1, "Contents1", QStringLiteral("内容"));
  Contents1->setShortcut(QKeySequence(Qt::Key_F1));
  About1 = MenuItem(Help1, "About1", QStringLiteral("关于..."));

  // The cache list's command has no menu item; its button alone runs it.
  IECache1Toggle = new QAction(QStringLiteral("IE缓存"), this);
  IECache1Toggle->setObjectName(QStringLiteral("IECache1Toggle"));

  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  Saveas1 = MenuItem(PopupMenu1, "Saveas1", QStringLiteral("另存为..."));
}

void Tform1::BuildToolbar() {
  QWidget* client = centralWidget();
  CoolBar1 = new CoolBar(client);
  CoolBar1->setObjectName(QStringLiteral("CoolBar1"));
  CoolBar1->setGeometry(0, 0, 755, 38);
  ToolBar1 = new QWidget(CoolBar1);
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  ToolBar1->setGeometry(9, 0, 738, 40);

  // Each button runs the command of its menu item (or, for the cache list,
  // a command of its own), so the two are enabled together. A button's
  // accessible name is the label its glyph shows.
  SpeedButton2 = new SpeedButton(CacheGlyph(), QStringLiteral("IE缓存"), 0, ToolBar1);
  SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
  SpeedButton2->setDefaultAction(IECache1Toggle);
  SpeedButton2->setGeometry(0, 2, 100, 30);
  CheckBox1 = new QCheckBox(ToolBar1);
  CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
  CheckBox1->setGeometry(100, 2, 13, 30);
  CheckBox1->setEnabled(false);
  // Too narrow for a text of its own: it says what it shows when asked.
  CheckBox1->setAccessibleName(QStringLiteral("IE缓存列表"));
  CheckBox1->setToolTip(QStringLiteral("勾选时，左边列出IE缓存中的 SWF 文件"));
  ToolButton3 = Separator(ToolBar1, "ToolButton3", 113);
  SpeedButton1 = new SpeedButton(OpenGlyph(), QStringLiteral("打开"), -1, ToolBar1);
  SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
  SpeedButton1->setDefaultAction(Open1);
  SpeedButton1->setGeometry(121, 2, 40, 30);
  ToolButton4 = Separator(ToolBar1, "ToolButton4", 161);
  SpeedButton4 = new SpeedButton(SaveGlyph(), QStringLiteral("保存"), 0, ToolBar1);
  SpeedButton4->setObjectName(QStringLiteral("SpeedButton4"));
  SpeedButton4->setGeometry(169, 2, 42, 30);
  SpeedButton4->setDefaultAction(Saveas2);
  ToolButton6 = Separator(ToolBar1, "ToolButton6", 211);
  SpeedButton3 = new SpeedButton(HelpGlyph(), QStringLiteral("帮助"), -1, ToolBar1);
  SpeedButton3->setObjectName(QStringLiteral("SpeedButton3"));
  SpeedButton3->setDefaultAction(Contents1);
  SpeedButton3->setGeometry(219, 2, 30, 30);

  ToolButton7 = Separator(ToolBar1, "ToolButton7", 249);
  SpeedButton5 = new SpeedButton(ZoomInGlyph(), QStringLiteral("放大"), -1, ToolBar1);
  SpeedButton5->setObjectName(QStringLiteral("SpeedButton5"));
  SpeedButton5->setDefaultAction(ZoomIn1);
  SpeedButton5->setGeometry(257, 2, 40, 30);
  SpeedButton6 = new SpeedButton(ZoomOutGlyph(), QStringLiteral("缩小"), -1, ToolBar1);
  SpeedButton6->setObjectName(QStringLiteral("SpeedButton6"));
  SpeedButton6->setDefaultAction(ZoomOut1);
  SpeedButton6->setGeometry(297, 2, 40, 30);
  SpeedButton7 = new SpeedButton(FitGlyph(), QStringLiteral("适合窗口"), -1, ToolBar1);
  SpeedButton7->setObjectName(QStringLiteral("SpeedButton7"));
  SpeedButton7->setDefaultAction(FitToWindow1);
  SpeedButton7->setGeometry(337, 2, 40, 30);
}

void Tform1::BuildPanes() {
  QWidget* client = centralWidget();
  DriveComboBox1 = new DriveComboBox(client);
  DriveComboBox1->setObjectName(QStringLiteral("DriveComboBox1"));
  DriveComboBox1->setGeometry(0, 40, 145, 18);
  DirectoryListBox1 = new DirectoryListBox(client);
  DirectoryListBox1->setObjectName(QStringLiteral("DirectoryListBox1"));
  DirectoryListBox1->setGeometry(0, 64, 145, 113);
  FileListBox1 = new FileListBox(client);
  FileListBox1->setObjectName(QStringLiteral("FileListBox1"));
  FileListBox1->setGeometry(0, 184, 145, 241);
  DriveComboBox1->SetDirList(DirectoryListBox1);
  DirectoryListBox1->SetFileList(FileListBox1);
  DirectoryListBox1->SetDirectory(QDir::currentPath());

  ListBox2 = new ListBox(12, /*multi_select=*/false, client);
  ListBox2->setObjectName(QStringLiteral("ListBox2"));
  ListBox2->setGeometry(0, 40, 145, 385);
  ListBox2->hide();

  Panel1 = new Preview(client);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setGeometry(152, 40, 457, 385);
  Image1 = Panel1->Picture();
  Panel1->Clear(kOpenHint);

  ListBox1 = new ListBox(12, /*multi_select=*/true, client);
  ListBox1->setObjectName(QStringLiteral("ListBox1"));
  ListBox1->setGeometry(611, 40, 137, 385);
  ListBox1->setEnabled(false);

  // On Linux a combo box's accessible name is its current text; what it is
  // goes in the description, which screen readers read after it.
  DriveComboBox1->setAccessibleName(QStringLiteral("驱动器"));
  DriveComboBox1->setAccessibleDescription(QStringLiteral("驱动器"));
  DirectoryListBox1->setAccessibleName(QStringLiteral("文件夹"));
  FileListBox1->setAccessibleName(QStringLiteral("SWF 文件"));
  ListBox2->setAccessibleName(QStringLiteral("IE缓存中的 SWF 文件"));
  ListBox1->setAccessibleName(QStringLiteral("资源列表"));
  // Tab goes from left to right, as the panes stand.
  setTabOrder(DriveComboBox1, DirectoryListBox1);
  setTabOrder(DirectoryListBox1, FileListBox1);
  setTabOrder(FileListBox1, ListBox2);
  setTabOrder(ListBox2, Panel1);
  setTabOrder(Panel1, ListBox1);

  StatusBar1 = new StatusBar(client);
  StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
  StatusBar1->setGeometry(0, 429, 755, 19);
  ProgressBar1 = new QProgressBar(client);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->setGeometry(152, 432, 601, 15);
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  ProgressBar1->setTextVisible(false);
  ProgressBar1->setAccessibleName(QStringLiteral("进度"));
  ProgressBar1->raise();
  // The bar lies over the status bar's second panel; it shows only while a
  // movie is read, so the panel can be read the rest of the time.
  ProgressBar1->hide();
}

// The menu captions carry no access-key marks, as the program has always
// shown them; Alt and the initial of a menu's English name open it instead
// (File, View, Tools, Settings, Help), with its first command highlighted.
void Tform1::BuildAccessKeys() {
  const std::pair<QMenu*, Qt::Key> keys[] = {
      {File1, Qt::Key_F}, {View1, Qt::Key_V}, {tools1, Qt::Key_T}, {Options1, Qt::Key_S}, {Help1, Qt::Key_H}};
  for (const auto& [menu, key] : keys) {
    auto* shortcut = new QShortcut(QKeySequence(Qt::ALT | key), this);
    connect(shortcut, &QShortcut::activated, this, [this, menu = menu] {
      MainMenu1->setActiveAction(menu->menuAction());
      for (QAction* action : menu->actions()) {
        if (!action->isEnabled() || action->isSeparator()) continue;
        menu->setActiveAction(action);
        break;
      }
    });
  }
}

// The dialogs are made when first asked for: building one loads a set of
// icons and costs a fifth of the window's start-up, for a dialog most runs
// never show. Once made, each keeps its state (the last name chosen) as usual.
QFileDialog& Tform1::OpenDialog() {
  if (OpenDialog1 == nullptr) BuildDialogs();
  return *OpenDialog1;
}

QFileDialog& Tform1::SaveDialog() {
  if (SaveDialog1 == nullptr) BuildDialogs();
  return *SaveDialog1;
}

void Tform1::BuildDialogs() {
  OpenDialog1 = new QFileDialog(this);
  OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
  OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
  OpenDialog1->setFileMode(QFileDialog::ExistingFile);
  OpenDialog1->setNameFilter(QStringLiteral("*.swf (*.swf)"));  // description and pattern are both *.swf

  SaveDialog1 = new QFileDialog(this);
  SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));
  SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
  SaveDialog1->setFileMode(QFileDialog::AnyFile);
  // The kind is appended to the chosen name after the dialog, so the dialog's
  // own overwrite question would be about the wrong file.
  SaveDialog1->setOption(QFileDialog::DontConfirmOverwrite);

  // Return on a typed path accepts the dialog while the name completer's
  // list is still up; hidden with the dialog it would be left over the window.
  for (QFileDialog* dialog : {OpenDialog1, SaveDialog1}) {
    connect(dialog, &QDialog::finished, dialog, [dialog] {
      for (const QCompleter* completer : dialog->findChildren<QCompleter*>())
        if (completer->popup()) completer->popup()->hide();
    });
  }
}

void Tform1::Wire() {
  Player1 = new Player(limits_.decoded_pixels, limits_.decoded_sound_frames, this);
  Panel1->PlayButton()->setDefaultAction(PlayStop1);
  auto on = [this](auto* sender, auto signal, void (Tform1::*handler)()) {
    connect(sender, signal, this, [this, handler] { Run(handler); });
  };
  on(FileListBox1, &FileListBox::Click, &Tform1::FileListBox1Click);
  on(FileListBox1, &FileListBox::DblClick, &Tform1::FileListBox1DblClick);
  on(Open1, &QAction::triggered, &Tform1::Open1Click);
  on(Exit1, &QAction::triggered, &Tform1::Exit1Click);
  on(Addtorightmenu1, &QAction::triggered, &Tform1::Addtorightmenu1Click);
  on(Deletefromrightmenu1, &QAction::triggered, &Tform1::Deletefromrightmenu1Click);
  on(AllMedia1, &QAction::triggered, &Tform1::AllMedia1Click);
  on(ListBox1, &ListBox::Click, &Tform1::ListBox1Click);
  on(Saveas1, &QAction::triggered, &Tform1::Saveas1Click);
  on(Saveas2, &QAction::triggered, &Tform1::Saveas2Click);
  on(IECache1Toggle, &QAction::triggered, &Tform1::SpeedButton2Click);
  on(ListBox2, &ListBox::DblClick, &Tform1::ListBox2DblClick);
  on(Contents1, &QAction::triggered, &Tform1::Contents1Click);
  on(About1, &QAction::triggered, &Tform1::About1Click);
  on(ZoomIn1, &QAction::triggered, &Tform1::ZoomIn1Click);
  on(ZoomOut1, &QAction::triggered, &Tform1::ZoomOut1Click);
  on(ActualSize1, &QAction::triggered, &Tform1::ActualSize1Click);
  on(FitToWindow1, &QAction::triggered, &Tform1::FitToWindow1Click);
  on(PlayStop1, &QAction::triggered, &Tform1::PlayStop1Click);
  connect(Player1, &Player::StateChanged, this, [this](bool playing) { Guarded([&] { PlayerStateChanged(playing); }); });
  connect(Player1, &Player::Picture, this, [this](const QImage& picture) { Panel1->ShowFrame(picture); });
  on(Panel1, &Preview::Changed, &Tform1::PreviewChanged);

  connect(ListBox1, &ListBox::MouseDown, this,
          [this](Qt::MouseButton button, QPoint point) { Guarded([&] { ListBox1MouseDown(button, point); }); });
  connect(Image1, &Image::MouseDown, this,
          [this](Qt::MouseButton button, QPoint point) { Guarded([&] { Image1MouseDown(button, point); }); });
  connect(Image1, &Image::MouseMove, this, [this](QPoint point) { Guarded([&] { Image1MouseMove(point); }); });
  connect(Image1, &Image::MouseUp, this,
          [this](Qt::MouseButton button, QPoint point) { Guarded([&] { Image1MouseUp(button, point); }); });

  IECache1.OnEntry = [this](const BrowserCache::Entry& entry, bool& cancel) { IECache1Entry(entry, cancel); };
}

void Tform1::Guarded(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const ProblemError& error) {
    // A picture that cannot be made from damaged data, found as it is previewed or saved.
    presenter_.ShowError(FromUtf8(ProblemText(error.problem())));
  } catch (const std::exception& error) {
    presenter_.ShowError(QString::fromUtf8(error.what()));
  }
}

// ---------------------------------------------------------------- start and close

// Full mode is the user's choice, kept in the user's own settings (the
// marker beside the program only records a first normal close).
void Tform1::AllMedia1Click() {
  const bool all = AllMedia1->isChecked();
  extractor_.SetMode(all ? ExtractMode::kAllMedia : ExtractMode::kDefault);
  UserSettings().setValue(QStringLiteral("all_media"), all);
}

void Tform1::FormCreate() {
  if (!SettingsMarkerExists(startup_.exe_path)) AddContextMenuEntry(startup_.exe_path);
  // Qt paints every widget through the window's backing store, so Panel1 is
  // already drawn double-buffered and the dragged picture does not flicker.
  PanDragging = false;
  const bool all = UserSettings().value(QStringLiteral("all_media"), false).toBool();
  AllMedia1->setChecked(all);
  extractor_.SetMode(all ? ExtractMode::kAllMedia : ExtractMode::kDefault);
  if (!startup_.arguments.isEmpty()) BrowseToFile(startup_.arguments.front());
}

void Tform1::FormClose() { WriteSettingsMarker(startup_.exe_path, limits_); }

void Tform1::closeEvent(QCloseEvent* event) {
  Guarded([this] { FormClose(); });
  if (Form5) Form5->hide();
  event->accept();
}

void Tform1::Exit1Click() { close(); }

void Tform1::Addtorightmenu1Click() {
  AddContextMenuEntry(startup_.exe_path);
  StatusBar1->SetPanelText(0, QStringLiteral("已集成到系统右键"));
}

void Tform1::Deletefromrightmenu1Click() {
  RemoveContextMenuEntry();
  StatusBar1->SetPanelText(0, QStringLiteral("已从系统右键删除"));
}

// ---------------------------------------------------------------- browsing and the open flow

void Tform1::BrowseToFile(const QString& path) { FileListBox1->BrowseToFile(path); }

void Tform1::FileListBox1Click() {
  if (const QListWidgetItem* item = FileListBox1->currentItem()) StatusBar1->SetPanelText(0, item->text());
}

// The movie's folder is where the user's files are; before any movie, the
// folder the file pane shows.
QString Tform1::MovieFolder() const {
  return movie_path_.isEmpty() ? FileListBox1->Directory() : QFileInfo(movie_path_).absolutePath();
}

void Tform1::SpeedButton1Click() {
  QFileDialog& dialog = OpenDialog();
  dialog.setDirectory(MovieFolder());
  const QString chosen = presenter_.RunFileDialog(dialog);
  if (chosen.isEmpty()) return;
  BrowseToFile(chosen);
  // The file is chosen, not opened: the keyboard goes where Enter opens it.
  FileListBox1->setFocus(Qt::OtherFocusReason);
}

void Tform1::FileListBox1DblClick() {
  presenter_.ProcessQueuedMessages();  // repaint before the window goes busy
  OpenMovie(ToPath(FileListBox1->FileName()));
}

void Tform1::OpenMovie(const std::filesystem::path& path) {
  const bool ok = extractor_.ExtractSwf(path);
  if (ok) movie_path_ = FromPath(path);
  HandleOpenResult(ok);
}

void Tform1::HandleOpenResult(bool ok) {
  StatusBar1->SetPanelText(0, QString::fromLatin1(ok ? kStatusComplete : kStatusWrong));
  if (!ok || ListBox1->Count() == 0) {
    ListBox1->setEnabled(false);
    SetSaveCommandsEnabled(false);
    Panel1->Clear(ok ? kNothingListed : kOpenHint);
    return;
  }
  ListBox1->setEnabled(true);
  ListBox1->SelectOnly(0);
  ListBox1Click();  // a failing preview leaves the save commands as they were
  SetSaveCommandsEnabled(true);
}

// The menu item and the toolbar button share the command.
void Tform1::SetSaveCommandsEnabled(bool enabled) { Saveas2->setEnabled(enabled); }

// ---------------------------------------------------------------- core front end

// The preview goes with the list, so no picture outlives the movie it came from.
void Tform1::ClearList() {
  Player1->Unload();
  ShowPlayer(false);
  // The list now fills in the mode set at this moment: switching the mode
  // later changes how the next movie is read, not what this list holds.
  listed_all_media_ = extractor_.mode() == ExtractMode::kAllMedia;
  ListBox1->Clear();
  Panel1->Clear(kOpenHint);
}

void Tform1::ItemAdded(const Item& item) { ListBox1->Add(FromUtf8(item.line)); }

int Tform1::ProgressMax() { return ProgressBar1->maximum(); }

void Tform1::SetProgress(int position) {
  ProgressBar1->setValue(position);
  ProgressBar1->setVisible(position > 0);
  // The walk keeps the event loop waiting; paint the bar now rather than later.
  ProgressBar1->repaint();
}

void Tform1::ReportProblems(std::span<const Problem> problems) {
  for (const UserMessage& m : MessagesFor(problems)) {
    if (m.caption.empty())
      presenter_.ShowMessage(FromUtf8(m.text));
    else
      presenter_.ShowMessageBox(FromUtf8(m.text), FromUtf8(m.caption));
  }
}

// ---------------------------------------------------------------- preview, drag and save

void Tform1::ListBox1Click() {
  const int line = ListBox1->ItemIndex();
  const Item* item = line >= 0 ? catalogue_.Entry(static_cast<std::size_t>(line)) : nullptr;
  if (!item) return;
  Panel1->Home();
  try {
    ShowPreview(*item);
  } catch (...) {
    Panel1->Clear(QString());  // what is on show is another line's picture
    throw;
  }
  StatusBar1->SetPanelText(0, ListBox1->Line(line));
}

// The picture decoder is chosen by the item's kind: JPEG through our own
// decoder (it reads the pieces where they lie), the complete image files
// through Qt's readers.
void Tform1::ShowPreview(const Item& item) {
  Player1->Unload();
  ShowPlayer(false);
  switch (item.kind) {
    case ItemKind::kJpeg:
      Panel1->Show(ImageFromJpeg(item.bytes, limits_.decoded_pixels));
      break;
    case ItemKind::kPng:
      Panel1->Show(ImageFromData(item.bytes.Contiguous(), "PNG", "PNG image is not valid"));
      break;
    case ItemKind::kGif:
      Panel1->Show(ImageFromData(item.bytes.Contiguous(), "GIF", "GIF image is not valid"));
      break;
    case ItemKind::kBitmap:
      Panel1->Show(ImageFromData(item.bytes.Contiguous(), "BMP", "Bitmap image is not valid"));
      break;
    case ItemKind::kBinary:
    case ItemKind::kSwf:
      // Data has no picture; its size is what there is to know of it.
      StatusBar1->SetPanelText(1, QString::number(item.bytes.Size()) + QStringLiteral(" 字节"));
      break;
    case ItemKind::kWav:
    case ItemKind::kMp3:
      // Full mode's sounds are files a player opens; the default mode's are
      // the movie's own data, with no picture to show.
      if (listed_all_media_) {
        Panel1->Clear(kSoundHint);
        Player1->Load(item.bytes.Contiguous());
        ShowPlayer(true);
        PreviewChanged();
      }
      break;  // otherwise sounds have no picture: the previous one stays on show
    case ItemKind::kVideo:
      Panel1->Clear(QString());
      if (item.bytes.Size() == 0) {
        Panel1->Clear(kEmptyVideoHint);
        break;
      }
      Player1->Load(item.bytes.Contiguous());  // shows its first picture
      ShowPlayer(true);
      PreviewChanged();
      break;
    case ItemKind::kNone:
      break;
  }
}

void Tform1::ListBox1MouseDown(Qt::MouseButton button, QPoint point) {
  if (button != Qt::RightButton) return;
  const int line = ListBox1->LineAt(point);
  if (line < 0 || !ListBox1->Selected(line)) return;
  const QRect outer = frameGeometry();
  presenter_.Popup(*PopupMenu1, QPoint(outer.left() + ListBox1->x() + point.x() + 5,
                                       outer.top() + ListBox1->y() + point.y() + 50));
}

void Tform1::Image1MouseDown(Qt::MouseButton, QPoint point) {
  PanDragging = true;
  PanOriginX = point.x();
  PanOriginY = point.y();
}

void Tform1::Image1MouseMove(QPoint point) {
  if (!PanDragging) return;
  // The band is reckoned from the window's outer corner; 50 pixels stand for
  // the title and menu bars above the client area. Each test reads the
  // cursor afresh.
  const auto dx = [this] { return presenter_.CursorPos().x() - frameGeometry().left() - Panel1->x(); };
  const auto dy = [this] { return presenter_.CursorPos().y() - frameGeometry().top() - Panel1->y(); };
  if (!(dy() > 50)) return;
  if (!(dx() > 0)) return;
  if (!(dy() < Panel1->height() + 50)) return;
  if (!(dx() < Panel1->width())) return;
  Image1->move(Image1->x(), Image1->y() + point.y() - PanOriginY);
  Image1->move(Image1->x() + point.x() - PanOriginX, Image1->y());
  Panel1->KeepInView();
  repaint();
}

void Tform1::Image1MouseUp(Qt::MouseButton, QPoint) { PanDragging = false; }

void Tform1::Saveas1Click() {
  const int line = ListBox1->ItemIndex();
  const Item* item = line >= 0 ? catalogue_.Entry(static_cast<std::size_t>(line)) : nullptr;
  if (!item) return;
  const QString kind = FromUtf8(std::string(item->Kind()));
  QFileDialog& dialog = SaveDialog();
  dialog.setNameFilter(QStringLiteral("*.") + kind);
  // A movie's first save starts in the movie's folder; its later saves where
  // the last one went.
  if (save_dialog_movie_ != movie_path_) {
    dialog.setDirectory(MovieFolder());
    save_dialog_movie_ = movie_path_;
  }
  while (true) {
    const QString chosen = presenter_.RunFileDialog(dialog);
    if (chosen.isEmpty()) return;
    dialog.selectFile(chosen);  // offered again by the next save
    // The kind is always appended, whatever the chosen name ends with.
    const QString name = chosen + u'.' + kind;
    if (!item->Saveable() || SaveItem(*item, name)) return;
    // The user keeps the file that is there: the dialog comes back for another name.
  }
}

// A taken name is replaced only when the user says so. Creating the file
// checks the name in the same step, so a file that appears after the dialog
// closed is asked about too rather than overwritten.
bool Tform1::SaveItem(const Item& item, const QString& name) {
  const std::filesystem::path path = ToPath(name);
  try {
    SaveNewFileAtomically(path, item.bytes.Pieces());
    return true;
  } catch (const FileExistsError&) {
  }
  const QString question = QStringLiteral("“%1”已存在。\n要替换它吗？").arg(QFileInfo(name).fileName());
  if (!presenter_.AskYesNo(question, QStringLiteral("确认另存为"))) return false;
  SaveFileAtomically(path, item.bytes.Pieces());
  return true;
}

// ---------------------------------------------------------------- zoom

void Tform1::ZoomIn1Click() { Panel1->ZoomIn(); }

void Tform1::ZoomOut1Click() { Panel1->ZoomOut(); }

void Tform1::ActualSize1Click() { Panel1->ActualSize(); }

void Tform1::FitToWindow1Click() { Panel1->SetFitting(FitToWindow1->isChecked()); }

void Tform1::PreviewChanged() {
  // A video tells what it is; its picture, how it is shown.
  QString text = Panel1->Description();
  if (Player1->Loaded()) {
    text = Player1->Description() + (Player1->IsVideo() && !text.isEmpty() ? QStringLiteral("；") + text : QString());
  }
  StatusBar1->SetPanelText(1, text);
  SetPreviewCommandsEnabled();
}

// ---------------------------------------------------------------- playing

void Tform1::PlayStop1Click() {
  if (!Player1->Loaded()) return;
  if (Player1->Playing()) {
    Player1->Stop();
    return;
  }
  // Without a sound device (or with a file that will not decode) the window
  // says why and stays as it was.
  if (!Player1->Play()) StatusBar1->SetPanelText(1, Player1->Message());
}

void Tform1::PlayerStateChanged(bool playing) {
  PlayStop1->setText(playing ? QStringLiteral("停止") : QStringLiteral("播放"));
  PlayStop1->setIcon(style()->standardIcon(playing ? QStyle::SP_MediaStop : QStyle::SP_MediaPlay));
  Panel1->PlayButton()->adjustSize();
  if (!playing && !Player1->Message().isEmpty()) StatusBar1->SetPanelText(1, Player1->Message());
}

void Tform1::ShowPlayer(bool shown) {
  PlayStop1->setEnabled(shown);
  Panel1->PlayButton()->setVisible(shown);
}

// The zoom commands, menu items and buttons alike. Fitting is a setting for
// every picture to come, so it can be switched before there is one.
void Tform1::SetPreviewCommandsEnabled() {
  ZoomIn1->setEnabled(Panel1->CanZoomIn());
  ZoomOut1->setEnabled(Panel1->CanZoomOut());
  ActualSize1->setEnabled(Panel1->HasPicture());
  FitToWindow1->setChecked(Panel1->Fitting());
}

// ---------------------------------------------------------------- browser cache

void Tform1::SpeedButton2Click() {
  ListBox2->setVisible(ListBox2->isHidden());
  CheckBox1->setChecked(!CheckBox1->isChecked());
  if (!CheckBox1->isChecked()) return;
  ListBox2->Clear();
  IECache1.EnumerateCacheEntries(0);
}

void Tform1::IECache1Entry(const BrowserCache::Entry& entry, bool& Cancel) {
  static_cast<void>(Cancel);  // the walk always runs to its end
  const std::string& s = entry.LocalFileName;
  if (s.find(".swf") == std::string::npos && s.find(".SWF") == std::string::npos) return;
  const std::size_t cut = s.find_last_of("\\/:");
  ListBox2->Add(FromUtf8(cut == std::string::npos ? s : s.substr(cut + 1)));
  // Entries beyond the new count keep the paths of an earlier search until overwritten.
  const auto n = static_cast<std::size_t>(ListBox2->Count());
  if (CacheFileNames.size() < n) CacheFileNames.resize(n);
  CacheFileNames[n - 1] = s;
}

void Tform1::ListBox2DblClick() {
  const int line = ListBox2->ItemIndex();
  if (line < 0 || static_cast<std::size_t>(line) >= CacheFileNames.size()) return;
  presenter_.ProcessQueuedMessages();
  OpenMovie(PathFromUtf8(CacheFileNames[static_cast<std::size_t>(line)]));  // the finder's names are UTF-8
}

// ---------------------------------------------------------------- help and About

void Tform1::Contents1Click() {
  if (!Form5) return;
  if (!help_placed_) {
    // Centred over this window the first time; afterwards it stays where the user left it.
    Form5->move(geometry().center() - QPoint(Form5->width() / 2, Form5->height() / 2));
    help_placed_ = true;
  }
  Form5->show();
}

void Tform1::About1Click() {
  presenter_.ShowMessageBox(QStringLiteral("Quarrimo 项目组制作(") + QString::fromUtf8(kContactAddress) +
                                QStringLiteral(")\n版本 ") + QStringLiteral(QUARRIMO_VERSION),
                            QString::fromUtf8(kMessageCaption));
}

}  // namespace quarrimo
