#include "ui/form1.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QScreen>
#include <limits>
#include <span>
#include <stdexcept>

#include "codec/jpeg_decoder.h"
#include "extract/messages.h"
#include "platform/file_io.h"
#include "shell/context_menu.h"
#include "shell/settings_marker.h"
#include "ui/browsing_panes.h"
#include "ui/controls.h"
#include "ui/form5.h"
#include "ui/glyphs.h"
#include "ui/presenter.h"

namespace quarrimo {
namespace {

std::filesystem::path ToPath(const QString& path) {
#ifdef _WIN32
  return std::filesystem::path(path.toStdWString());
#else
  return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

QString FromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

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
  Wire();

  // The window cannot be resized: it keeps the size of its menu bar and client area.
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  adjustSize();
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());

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
  Saveas2 = MenuItem(File1, "Saveas2", QStringLiteral("另存为.."), false);
  Exit1 = MenuItem(File1, "Exit1", QStringLiteral("退出"));

  tools1 = MainMenu1->addMenu(QStringLiteral("工具"));
  tools1->setObjectName(QStringLiteral("tools1"));
  EXESWF1 = MenuItem(tools1, "EXESWF1", QStringLiteral("EXE->SWF"), false);
  SWFEXE1 = MenuItem(tools1, "SWFEXE1", QStringLiteral("SWF->EXE"), false);

  Options1 = MainMenu1->addMenu(QStringLiteral("设置"));
  Options1->setObjectName(QStringLiteral("Options1"));
  Addtorightmenu1 = MenuItem(Options1, "Addtorightmenu1", QStringLiteral(" 集成到系统右键"));
  Deletefromrightmenu1 = MenuItem(Options1, "Deletefromrightmenu1", QStringLiteral("从系统右键删除"));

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
  // a command of its own), so the two are enabled together.
  SpeedButton2 = new SpeedButton(CacheGlyph(), 0, ToolBar1);
  SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
  SpeedButton2->setDefaultAction(IECache1Toggle);
  SpeedButton2->setGeometry(0, 2, 100, 30);
  CheckBox1 = new QCheckBox(ToolBar1);
  CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
  CheckBox1->setGeometry(100, 2, 13, 30);
  CheckBox1->setEnabled(false);
  ToolButton3 = Separator(ToolBar1, "ToolButton3", 113);
  SpeedButton1 = new SpeedButton(OpenGlyph(), -1, ToolBar1);
  SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
  SpeedButton1->setDefaultAction(Open1);
  SpeedButton1->setGeometry(121, 2, 40, 30);
  ToolButton4 = Separator(ToolBar1, "ToolButton4", 161);
  SpeedButton4 = new SpeedButton(SaveGlyph(), 0, ToolBar1);
  SpeedButton4->setObjectName(QStringLiteral("SpeedButton4"));
  SpeedButton4->setGeometry(169, 2, 42, 30);
  SpeedButton4->setDefaultAction(Saveas2);
  ToolButton6 = Separator(ToolBar1, "ToolButton6", 211);
  SpeedButton3 = new SpeedButton(HelpGlyph(), -1, ToolBar1);
  SpeedButton3->setObjectName(QStringLiteral("SpeedButton3"));
  SpeedButton3->setDefaultAction(Contents1);
  SpeedButton3->setGeometry(219, 2, 30, 30);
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

  Panel1 = new QFrame(client);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setGeometry(152, 40, 457, 385);
  Panel1->setFrameStyle(QFrame::Box | QFrame::Plain);
  Panel1->setLineWidth(1);
  QPalette white = Panel1->palette();
  white.setColor(QPalette::Window, white.color(QPalette::Light));
  Panel1->setPalette(white);
  Panel1->setAutoFillBackground(true);
  Panel1->setCursor(Qt::PointingHandCursor);
  // The picture lives inside the border, which clips it.
  auto* inside = new QWidget(Panel1);
  inside->setGeometry(Panel1->contentsRect());
  Image1 = new Image(inside);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setGeometry(0, 0, 33, 33);

  ListBox1 = new ListBox(12, /*multi_select=*/true, client);
  ListBox1->setObjectName(QStringLiteral("ListBox1"));
  ListBox1->setGeometry(611, 40, 137, 385);
  ListBox1->setEnabled(false);

  StatusBar1 = new StatusBar(client);
  StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
  StatusBar1->setGeometry(0, 429, 755, 19);
  ProgressBar1 = new QProgressBar(client);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->setGeometry(152, 432, 601, 15);
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  ProgressBar1->setTextVisible(false);
  ProgressBar1->raise();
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
}

void Tform1::Wire() {
  auto on = [this](auto* sender, auto signal, void (Tform1::*handler)()) {
    connect(sender, signal, this, [this, handler] { Run(handler); });
  };
  on(FileListBox1, &FileListBox::Click, &Tform1::FileListBox1Click);
  on(FileListBox1, &FileListBox::DblClick, &Tform1::FileListBox1DblClick);
  on(Open1, &QAction::triggered, &Tform1::Open1Click);
  on(Exit1, &QAction::triggered, &Tform1::Exit1Click);
  on(Addtorightmenu1, &QAction::triggered, &Tform1::Addtorightmenu1Click);
  on(Deletefromrightmenu1, &QAction::triggered, &Tform1::Deletefromrightmenu1Click);
  on(ListBox1, &ListBox::Click, &Tform1::ListBox1Click);
  on(Saveas1, &QAction::triggered, &Tform1::Saveas1Click);
  on(Saveas2, &QAction::triggered, &Tform1::Saveas2Click);
  on(IECache1Toggle, &QAction::triggered, &Tform1::SpeedButton2Click);
  on(ListBox2, &ListBox::DblClick, &Tform1::ListBox2DblClick);
  on(Contents1, &QAction::triggered, &Tform1::Contents1Click);
  on(About1, &QAction::triggered, &Tform1::About1Click);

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
  } catch (const std::exception& error) {
    presenter_.ShowError(QString::fromUtf8(error.what()));
  }
}

// ---------------------------------------------------------------- start and close

void Tform1::FormCreate() {
  if (!SettingsMarkerExists(startup_.exe_path)) AddContextMenuEntry(startup_.exe_path);
  // Qt paints every widget through the window's backing store, so Panel1 is
  // already drawn double-buffered and the dragged picture does not flicker.
  PanDragging = false;
  if (!startup_.arguments.isEmpty()) BrowseToFile(startup_.arguments.front());
}

void Tform1::FormClose() { WriteSettingsMarker(startup_.exe_path, limits_); }

void Tform1::closeEvent(QCloseEvent* event) {
  Guarded([this] { FormClose(); });
  if (Form5) Form5->hide();
  event->accept();
}

void Tform1::Exit1Click() { close(); }

void Tform1::Addtorightmenu1Click() { AddContextMenuEntry(startup_.exe_path); }

void Tform1::Deletefromrightmenu1Click() { RemoveContextMenuEntry(); }

// ---------------------------------------------------------------- browsing and the open flow

void Tform1::BrowseToFile(const QString& path) { FileListBox1->BrowseToFile(path); }

void Tform1::FileListBox1Click() {
  if (const QListWidgetItem* item = FileListBox1->currentItem()) StatusBar1->SetPanelText(0, item->text());
}

void Tform1::SpeedButton1Click() {
  const QString chosen = presenter_.RunFileDialog(OpenDialog());
  if (!chosen.isEmpty()) BrowseToFile(chosen);
}

void Tform1::FileListBox1DblClick() {
  presenter_.ProcessQueuedMessages();  // repaint before the window goes busy
  OpenMovie(ToPath(FileListBox1->FileName()));
}

void Tform1::OpenMovie(const std::filesystem::path& path) {
  const bool ok = extractor_.ExtractSwf(path);
  HandleOpenResult(ok);
}

void Tform1::HandleOpenResult(bool ok) {
  StatusBar1->SetPanelText(0, QString::fromLatin1(ok ? kStatusComplete : kStatusWrong));
  if (!ok || ListBox1->Count() == 0) {
    ListBox1->setEnabled(false);
    SetSaveCommandsEnabled(false);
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

void Tform1::ClearList() { ListBox1->Clear(); }

void Tform1::ItemAdded(const Item& item) { ListBox1->Add(FromUtf8(item.line)); }

int Tform1::ProgressMax() { return ProgressBar1->maximum(); }

void Tform1::SetProgress(int position) {
  ProgressBar1->setValue(position);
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
  Image1->move(Image1->x(), 0);
  Image1->move(0, Image1->y());
  ShowPreview(*item);
  StatusBar1->SetPanelText(0, ListBox1->Line(line));
}

// The picture decoder is chosen by the item's kind: JPEG through our own
// decoder (it reads the pieces where they lie), the complete image files
// through Qt's readers.
void Tform1::ShowPreview(const Item& item) {
  switch (item.kind) {
    case ItemKind::kJpeg:
      Image1->SetPicture(ImageFromJpeg(item.bytes, limits_.decoded_pixels));
      break;
    case ItemKind::kPng:
      Image1->SetPicture(ImageFromData(item.bytes.Contiguous(), "PNG", "PNG image is not valid"));
      break;
    case ItemKind::kGif:
      Image1->SetPicture(ImageFromData(item.bytes.Contiguous(), "GIF", "GIF image is not valid"));
      break;
    case ItemKind::kBitmap:
      Image1->SetPicture(ImageFromData(item.bytes.Contiguous(), "BMP", "Bitmap image is not valid"));
      break;
    case ItemKind::kWav:
    case ItemKind::kMp3:
    case ItemKind::kNone:
      break;  // sounds have no picture: the previous one stays on show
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
  repaint();
}

void Tform1::Image1MouseUp(Qt::MouseButton, QPoint) { PanDragging = false; }

void Tform1::Saveas1Click() {
  const int line = ListBox1->ItemIndex();
  const Item* item = line >= 0 ? catalogue_.Entry(static_cast<std::size_t>(line)) : nullptr;
  if (!item) return;
  const QString kind = FromUtf8(std::string(item->Kind()));
  SaveDialog().setNameFilter(QStringLiteral("*.") + kind);
  const QString chosen = presenter_.RunFileDialog(SaveDialog());
  if (chosen.isEmpty()) return;
  SaveDialog().selectFile(chosen);  // offered again by the next save
  // The kind is always appended, whatever the chosen name ends with.
  const QString name = chosen + u'.' + kind;
  if (item->Saveable()) SaveFileAtomically(ToPath(name), item->bytes.Pieces());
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
  OpenMovie(CacheFileNames[static_cast<std::size_t>(line)]);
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
