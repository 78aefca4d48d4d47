// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main_window.h"

// The window's make-up: its menus, toolbar, panes, access keys and dialogs,
// and the wiring of every command to its handler.

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QHBoxLayout>
#include <QLabel>
#include <QShortcut>
#include <QSlider>
#include <QToolButton>
#include <QSplitter>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QStyle>

#include "ui/browsing_panes.h"
#include "ui/controls.h"
#include "ui/glyphs.h"
#include "ui/item_table.h"
#include "ui/player.h"
#include "ui/preview.h"
#include "ui/problem_list.h"
#include "ui/texts.h"

namespace quarrimo {
namespace {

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

}  // namespace

void MainWindow::BuildMenus() {
  ui_.mainMenu = menuBar();
  ui_.mainMenu->setObjectName(QStringLiteral("mainMenu"));
  // The menu bar belongs inside the window, whatever the desktop's global menu does.
  ui_.mainMenu->setNativeMenuBar(false);

  ui_.fileMenu = ui_.mainMenu->addMenu(texts::FileMenu());
  ui_.fileMenu->setObjectName(QStringLiteral("fileMenu"));
  ui_.openAction = MenuItem(ui_.fileMenu, "openAction", texts::OpenItem());
  ui_.openAction->setShortcut(QKeySequence::Open);
  ui_.saveAsAction = MenuItem(ui_.fileMenu, "saveAsAction", texts::SaveAsItem(), false);
  ui_.saveAsAction->setShortcut(QKeySequence::Save);
  ui_.saveAllAction = MenuItem(ui_.fileMenu, "saveAllAction", texts::SaveAllItem(), false);
  ui_.saveAllAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
  ui_.saveSelectedAction = MenuItem(ui_.fileMenu, "saveSelectedAction", texts::SaveSelectedItem(), false);
  ui_.exitAction = MenuItem(ui_.fileMenu, "exitAction", texts::ExitItem());
  ui_.exitAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

  ui_.viewMenu = ui_.mainMenu->addMenu(texts::ViewMenu());
  ui_.viewMenu->setObjectName(QStringLiteral("viewMenu"));
  ui_.zoomInAction = MenuItem(ui_.viewMenu, "zoomInAction", texts::ZoomIn(), false);
  // Ctrl and "=" as well: on most keyboards "+" needs Shift.
  ui_.zoomInAction->setShortcuts({QKeySequence(QKeySequence::ZoomIn), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
  ui_.zoomOutAction = MenuItem(ui_.viewMenu, "zoomOutAction", texts::ZoomOut(), false);
  ui_.zoomOutAction->setShortcut(QKeySequence::ZoomOut);
  ui_.actualSizeAction = MenuItem(ui_.viewMenu, "actualSizeAction", texts::ActualSize(), false);
  ui_.actualSizeAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
  ui_.viewMenu->addSeparator();
  ui_.fitAction = MenuItem(ui_.viewMenu, "fitAction", texts::FitToWindow());
  ui_.fitAction->setCheckable(true);
  ui_.viewMenu->addSeparator();
  ui_.playAction = MenuItem(ui_.viewMenu, "playAction", texts::Play(), false);
  ui_.playAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
  ui_.playAction->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
  ui_.pauseAction = MenuItem(ui_.viewMenu, "pauseAction", texts::Pause(), false);
  ui_.pauseAction->setShortcut(QKeySequence(Qt::Key_Space | Qt::CTRL));
  ui_.pauseAction->setIcon(style()->standardIcon(QStyle::SP_MediaPause));

  ui_.toolsMenu = ui_.mainMenu->addMenu(texts::ToolsMenu());
  ui_.toolsMenu->setObjectName(QStringLiteral("toolsMenu"));
  ui_.exeToSwfAction = MenuItem(ui_.toolsMenu, "exeToSwfAction", texts::ExeToSwf(), false);
  ui_.swfToExeAction = MenuItem(ui_.toolsMenu, "swfToExeAction", texts::SwfToExe(), false);

  ui_.settingsMenu = ui_.mainMenu->addMenu(texts::SettingsMenu());
  ui_.settingsMenu->setObjectName(QStringLiteral("settingsMenu"));
  ui_.addContextMenuAction = MenuItem(ui_.settingsMenu, "addContextMenuAction", texts::AddContextMenuItem());
  ui_.removeContextMenuAction = MenuItem(ui_.settingsMenu, "removeContextMenuAction", texts::RemoveContextMenuItem());
  ui_.allMediaAction = MenuItem(ui_.settingsMenu, "allMediaAction", texts::AllMedia());
  ui_.allMediaAction->setCheckable(true);

  ui_.helpMenu = ui_.mainMenu->addMenu(texts::Help());
  ui_.helpMenu->setObjectName(QStringLiteral("helpMenu"));
  ui_.helpContentsAction = MenuItem(ui_.helpMenu, "helpContentsAction", texts::HelpContents());
  ui_.helpContentsAction->setShortcut(QKeySequence(Qt::Key_F1));
  ui_.aboutAction = MenuItem(ui_.helpMenu, "aboutAction", texts::AboutItem());

  // The cache list's command has no menu item; its button alone runs it.
  ui_.cacheAction = new QAction(texts::CacheButton(), this);
  ui_.cacheAction->setObjectName(QStringLiteral("cacheAction"));

  ui_.itemMenu = new QMenu(this);
  ui_.itemMenu->setObjectName(QStringLiteral("itemMenu"));
  ui_.itemSaveAsAction = MenuItem(ui_.itemMenu, "itemSaveAsAction", texts::ItemSaveAs());
}

void MainWindow::BuildToolbar() {
  QWidget* client = centralWidget();
  ui_.toolStrip = new CoolBar(client);
  ui_.toolStrip->setObjectName(QStringLiteral("toolStrip"));
  ui_.toolBar = new QWidget(ui_.toolStrip);
  ui_.toolBar->setObjectName(QStringLiteral("toolBar"));
  ui_.toolBar->setGeometry(9, 0, 738, 40);

  // Each button runs the command of its menu item (or, for the cache list,
  // a command of its own), so the two are enabled together. A button's
  // accessible name is the label its glyph shows.
  ui_.cacheButton = new SpeedButton(CacheGlyph(), texts::CacheButton(), 0, ui_.toolBar);
  ui_.cacheButton->setObjectName(QStringLiteral("cacheButton"));
  ui_.cacheButton->setDefaultAction(ui_.cacheAction);
  ui_.cacheButton->setGeometry(0, 2, 100, 30);
  ui_.cacheShownBox = new QCheckBox(ui_.toolBar);
  ui_.cacheShownBox->setObjectName(QStringLiteral("cacheShownBox"));
  ui_.cacheShownBox->setGeometry(100, 2, 13, 30);
  ui_.cacheShownBox->setEnabled(false);
  // Too narrow for a text of its own: it says what it shows when asked.
  ui_.cacheShownBox->setAccessibleName(texts::CacheShownName());
  ui_.cacheShownBox->setToolTip(texts::CacheShownTip());
  ui_.cacheSeparator = Separator(ui_.toolBar, "cacheSeparator", 113);
  ui_.openButton = new SpeedButton(OpenGlyph(), texts::OpenButton(), -1, ui_.toolBar);
  ui_.openButton->setObjectName(QStringLiteral("openButton"));
  ui_.openButton->setDefaultAction(ui_.openAction);
  ui_.openButton->setGeometry(121, 2, 40, 30);
  ui_.openSeparator = Separator(ui_.toolBar, "openSeparator", 161);
  ui_.saveButton = new SpeedButton(SaveGlyph(), texts::SaveButton(), 0, ui_.toolBar);
  ui_.saveButton->setObjectName(QStringLiteral("saveButton"));
  ui_.saveButton->setGeometry(169, 2, 42, 30);
  ui_.saveButton->setDefaultAction(ui_.saveAsAction);
  ui_.saveSeparator = Separator(ui_.toolBar, "saveSeparator", 211);
  ui_.helpButton = new SpeedButton(HelpGlyph(), texts::Help(), -1, ui_.toolBar);
  ui_.helpButton->setObjectName(QStringLiteral("helpButton"));
  ui_.helpButton->setDefaultAction(ui_.helpContentsAction);
  ui_.helpButton->setGeometry(219, 2, 30, 30);

  ui_.helpSeparator = Separator(ui_.toolBar, "helpSeparator", 249);
  ui_.zoomInButton = new SpeedButton(ZoomInGlyph(), texts::ZoomIn(), -1, ui_.toolBar);
  ui_.zoomInButton->setObjectName(QStringLiteral("zoomInButton"));
  ui_.zoomInButton->setDefaultAction(ui_.zoomInAction);
  ui_.zoomInButton->setGeometry(257, 2, 40, 30);
  ui_.zoomOutButton = new SpeedButton(ZoomOutGlyph(), texts::ZoomOut(), -1, ui_.toolBar);
  ui_.zoomOutButton->setObjectName(QStringLiteral("zoomOutButton"));
  ui_.zoomOutButton->setDefaultAction(ui_.zoomOutAction);
  ui_.zoomOutButton->setGeometry(297, 2, 40, 30);
  ui_.fitButton = new SpeedButton(FitGlyph(), texts::FitToWindow(), -1, ui_.toolBar);
  ui_.fitButton->setObjectName(QStringLiteral("fitButton"));
  ui_.fitButton->setDefaultAction(ui_.fitAction);
  ui_.fitButton->setGeometry(337, 2, 40, 30);
}

// The panes share the client area through splitters: the browsing panes on
// the left, the preview in the middle (which takes what the window gains),
// the kind filter, the item table and the problems list on the right. At
// the window's first size they stand where the program has always had them.
void MainWindow::BuildPanes() {
  QWidget* client = centralWidget();
  auto* column = new QVBoxLayout(client);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  ui_.toolStrip->setFixedHeight(38);
  column->addWidget(ui_.toolStrip);
  column->addSpacing(2);

  ui_.mainSplitter = new QSplitter(Qt::Horizontal, client);
  ui_.mainSplitter->setObjectName(QStringLiteral("mainSplitter"));
  ui_.mainSplitter->setHandleWidth(7);
  ui_.mainSplitter->setChildrenCollapsible(false);
  column->addWidget(ui_.mainSplitter, 1);
  column->addSpacing(4);

  // The browsing panes, and the cache list that covers them exactly when shown.
  auto* browsing = new QWidget(ui_.mainSplitter);
  browsing->setObjectName(QStringLiteral("browsingPanes"));
  auto* stack = new QStackedLayout(browsing);
  stack->setStackingMode(QStackedLayout::StackAll);
  auto* panes = new QWidget(browsing);
  auto* panes_column = new QVBoxLayout(panes);
  panes_column->setContentsMargins(0, 0, 0, 0);
  panes_column->setSpacing(6);
  ui_.driveBox = new DriveComboBox(panes);
  ui_.driveBox->setObjectName(QStringLiteral("driveBox"));
  ui_.driveBox->setFixedHeight(18);
  // The pane is as narrow as the user makes it; a long drive name is cut.
  ui_.driveBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  ui_.driveBox->setMinimumContentsLength(4);
  ui_.folderList = new DirectoryListBox(panes);
  ui_.folderList->setObjectName(QStringLiteral("folderList"));
  ui_.fileList = new FileListBox(panes);
  ui_.fileList->setObjectName(QStringLiteral("fileList"));
  panes_column->addWidget(ui_.driveBox);
  panes_column->addWidget(ui_.folderList, 113);
  panes_column->addSpacing(1);
  panes_column->addWidget(ui_.fileList, 241);
  ui_.driveBox->SetDirList(ui_.folderList);
  ui_.folderList->SetFileList(ui_.fileList);
  ui_.folderList->SetDirectory(QDir::currentPath());
  ui_.cacheList = new ListBox(12, /*multi_select=*/false, browsing);
  ui_.cacheList->setObjectName(QStringLiteral("cacheList"));
  stack->addWidget(panes);
  stack->addWidget(ui_.cacheList);
  ui_.cacheList->hide();
  ui_.cacheList->raise();

  // The preview, and the play bar under it while a sound or a video is selected.
  auto* middle = new QWidget(ui_.mainSplitter);
  auto* middle_column = new QVBoxLayout(middle);
  middle_column->setContentsMargins(0, 0, 0, 0);
  middle_column->setSpacing(2);
  ui_.preview = new Preview(middle);
  ui_.preview->setObjectName(QStringLiteral("preview"));
  middle_column->addWidget(ui_.preview, 1);
  ui_.playBar = new QWidget(middle);
  ui_.playBar->setObjectName(QStringLiteral("playBar"));
  auto* bar_rows = new QVBoxLayout(ui_.playBar);
  bar_rows->setContentsMargins(0, 0, 0, 0);
  bar_rows->setSpacing(2);
  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(0, 0, 0, 0);
  auto* pause = new QToolButton(ui_.playBar);
  pause->setDefaultAction(ui_.pauseAction);
  pause->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  ui_.seekSlider = new QSlider(Qt::Horizontal, ui_.playBar);
  ui_.seekSlider->setObjectName(QStringLiteral("seekSlider"));
  ui_.seekSlider->setRange(0, 1000);
  ui_.seekSlider->setAccessibleName(texts::SeekName());
  ui_.playTime = new QLabel(ui_.playBar);
  ui_.playTime->setObjectName(QStringLiteral("playTime"));
  ui_.volumeSlider = new QSlider(Qt::Horizontal, ui_.playBar);
  ui_.volumeSlider->setObjectName(QStringLiteral("volumeSlider"));
  ui_.volumeSlider->setRange(0, 100);
  ui_.volumeSlider->setValue(100);
  ui_.volumeSlider->setMaximumWidth(60);
  ui_.volumeSlider->setAccessibleName(texts::VolumeName());
  bar->addWidget(pause);
  bar->addWidget(ui_.seekSlider, 1);
  bar->addWidget(ui_.playTime);
  bar->addWidget(ui_.volumeSlider);
  bar_rows->addLayout(bar);
  // A video's note: the sound stream that plays with it, or why it plays silently.
  ui_.playNote = new QLabel(ui_.playBar);
  ui_.playNote->setObjectName(QStringLiteral("playNote"));
  ui_.playNote->setAccessibleName(texts::PlayNoteName());
  ui_.playNote->setTextInteractionFlags(Qt::TextSelectableByMouse);
  ui_.playNote->hide();
  bar_rows->addWidget(ui_.playNote);
  middle_column->addWidget(ui_.playBar);
  ui_.playBar->hide();
  ui_.picture = ui_.preview->Picture();
  ui_.preview->Clear(texts::OpenHint());

  // The kind filter over the item table, the problems list under it.
  ui_.itemSplitter = new QSplitter(Qt::Vertical, ui_.mainSplitter);
  ui_.itemSplitter->setObjectName(QStringLiteral("itemSplitter"));
  auto* items = new QWidget(ui_.itemSplitter);
  auto* items_column = new QVBoxLayout(items);
  items_column->setContentsMargins(0, 0, 0, 0);
  items_column->setSpacing(2);
  ui_.kindFilter = new QComboBox(items);
  ui_.kindFilter->setObjectName(QStringLiteral("kindFilter"));
  ui_.kindFilter->addItems(FamilyNames());
  ui_.kindFilter->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  ui_.kindFilter->setMinimumContentsLength(2);
  ui_.kindFilter->setAccessibleDescription(texts::KindFilterName());
  ui_.kindFilter->setEnabled(false);
  ui_.itemTable = new ItemTable(12, items);
  ui_.itemTable->setObjectName(QStringLiteral("itemTable"));
  ui_.itemTable->setEnabled(false);
  items_column->addWidget(ui_.kindFilter);
  items_column->addWidget(ui_.itemTable, 1);
  ui_.problemList = new ProblemList(ui_.itemSplitter);
  ui_.problemList->setObjectName(QStringLiteral("problemList"));
  ui_.problemList->setAccessibleName(texts::ProblemListName());
  ui_.itemSplitter->setStretchFactor(0, 1);
  ui_.itemSplitter->setStretchFactor(1, 0);

  ui_.mainSplitter->setStretchFactor(0, 0);
  ui_.mainSplitter->setStretchFactor(1, 1);
  ui_.mainSplitter->setStretchFactor(2, 0);

  // On Linux a combo box's accessible name is its current text; what it is
  // goes in the description, which screen readers read after it.
  ui_.driveBox->setAccessibleName(texts::DrivesName());
  ui_.driveBox->setAccessibleDescription(texts::DrivesName());
  ui_.folderList->setAccessibleName(texts::FoldersName());
  ui_.fileList->setAccessibleName(texts::FilesName());
  ui_.cacheList->setAccessibleName(texts::CacheListName());
  ui_.itemTable->setAccessibleName(texts::ItemListName());
  // Tab goes from left to right, as the panes stand.
  setTabOrder(ui_.driveBox, ui_.folderList);
  setTabOrder(ui_.folderList, ui_.fileList);
  setTabOrder(ui_.fileList, ui_.cacheList);
  setTabOrder(ui_.cacheList, ui_.preview);
  setTabOrder(ui_.preview, ui_.itemTable);  // the list of items right after the preview, as always
  setTabOrder(ui_.itemTable, ui_.kindFilter);
  setTabOrder(ui_.kindFilter, ui_.problemList);

  ui_.statusPanels = new StatusBar(client);
  ui_.statusPanels->setObjectName(QStringLiteral("statusPanels"));
  ui_.statusPanels->setFixedHeight(19);
  column->addWidget(ui_.statusPanels);
  ui_.progressBar = new QProgressBar(ui_.statusPanels);
  ui_.progressBar->setObjectName(QStringLiteral("progressBar"));
  ui_.progressBar->setRange(0, 100);
  ui_.progressBar->setValue(0);
  ui_.progressBar->setTextVisible(false);
  ui_.progressBar->setAccessibleName(texts::ProgressName());
  // The bar lies over the status bar's second panel; it shows only while a
  // movie is read, so the panel can be read the rest of the time.
  ui_.statusPanels->SetOverlay(ui_.progressBar);
  ui_.progressBar->hide();
}

// The menu captions carry no access-key marks, as the program has always
// shown them; Alt and the initial of a menu's English name open it instead
// (File, View, Tools, Settings, Help), with its first command highlighted.
void MainWindow::BuildAccessKeys() {
  const std::pair<QMenu*, Qt::Key> keys[] = {
      {ui_.fileMenu, Qt::Key_F}, {ui_.viewMenu, Qt::Key_V}, {ui_.toolsMenu, Qt::Key_T}, {ui_.settingsMenu, Qt::Key_S}, {ui_.helpMenu, Qt::Key_H}};
  for (const auto& [menu, key] : keys) {
    auto* shortcut = new QShortcut(QKeySequence(Qt::ALT | key), this);
    connect(shortcut, &QShortcut::activated, this, [this, menu = menu] {
      ui_.mainMenu->setActiveAction(menu->menuAction());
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
QFileDialog& MainWindow::OpenDialog() {
  if (ui_.openDialog == nullptr) BuildDialogs();
  return *ui_.openDialog;
}

QFileDialog& MainWindow::SaveDialog() {
  if (ui_.saveDialog == nullptr) BuildDialogs();
  return *ui_.saveDialog;
}

void MainWindow::BuildDialogs() {
  ui_.openDialog = new QFileDialog(this);
  ui_.openDialog->setObjectName(QStringLiteral("openDialog"));
  ui_.openDialog->setAcceptMode(QFileDialog::AcceptOpen);
  ui_.openDialog->setFileMode(QFileDialog::ExistingFile);
  ui_.openDialog->setNameFilter(texts::OpenFilter());

  ui_.saveDialog = new QFileDialog(this);
  ui_.saveDialog->setObjectName(QStringLiteral("saveDialog"));
  ui_.saveDialog->setAcceptMode(QFileDialog::AcceptSave);
  ui_.saveDialog->setFileMode(QFileDialog::AnyFile);
  // The kind is appended to the chosen name after the dialog, so the dialog's
  // own overwrite question would be about the wrong file.
  ui_.saveDialog->setOption(QFileDialog::DontConfirmOverwrite);

  // Return on a typed path accepts the dialog while the name completer's
  // list is still up; hidden with the dialog it would be left over the window.
  for (QFileDialog* dialog : {ui_.openDialog, ui_.saveDialog}) {
    connect(dialog, &QDialog::finished, dialog, [dialog] {
      for (const QCompleter* completer : dialog->findChildren<QCompleter*>())
        if (completer->popup()) completer->popup()->hide();
    });
  }
}

void MainWindow::Wire() {
  ui_.player = new Player(limits_.decoded_pixels, limits_.decoded_sound_frames, this);
  ui_.preview->PlayButton()->setDefaultAction(ui_.playAction);
  auto on = [this](auto* sender, auto signal, void (MainWindow::*handler)()) {
    connect(sender, signal, this, [this, handler] { Run(handler); });
  };
  on(ui_.fileList, &FileListBox::Click, &MainWindow::FileChosen);
  on(ui_.fileList, &FileListBox::DblClick, &MainWindow::OpenChosenFile);
  on(ui_.openAction, &QAction::triggered, &MainWindow::OpenCommand);
  on(ui_.exitAction, &QAction::triggered, &MainWindow::ExitCommand);
  on(ui_.addContextMenuAction, &QAction::triggered, &MainWindow::AddContextMenuCommand);
  on(ui_.removeContextMenuAction, &QAction::triggered, &MainWindow::RemoveContextMenuCommand);
  on(ui_.allMediaAction, &QAction::triggered, &MainWindow::AllMediaToggled);
  on(ui_.itemTable, &ItemTable::Click, &MainWindow::ItemChosen);
  on(ui_.itemSaveAsAction, &QAction::triggered, &MainWindow::SaveAsCommand);
  on(ui_.saveAsAction, &QAction::triggered, &MainWindow::SaveAsCommand);
  on(ui_.saveAllAction, &QAction::triggered, &MainWindow::SaveAllCommand);
  on(ui_.saveSelectedAction, &QAction::triggered, &MainWindow::SaveSelectedCommand);
  ui_.itemTable->SetDragSource([this](const std::vector<int>& rows) { return DragFiles(rows); });
  on(ui_.cacheAction, &QAction::triggered, &MainWindow::CacheListToggled);
  on(ui_.cacheList, &ListBox::DblClick, &MainWindow::OpenCacheEntry);
  on(ui_.helpContentsAction, &QAction::triggered, &MainWindow::HelpCommand);
  on(ui_.aboutAction, &QAction::triggered, &MainWindow::AboutCommand);
  on(ui_.zoomInAction, &QAction::triggered, &MainWindow::ZoomInCommand);
  on(ui_.zoomOutAction, &QAction::triggered, &MainWindow::ZoomOutCommand);
  on(ui_.actualSizeAction, &QAction::triggered, &MainWindow::ActualSizeCommand);
  on(ui_.fitAction, &QAction::triggered, &MainWindow::FitCommand);
  on(ui_.playAction, &QAction::triggered, &MainWindow::PlayCommand);
  on(ui_.pauseAction, &QAction::triggered, &MainWindow::PauseCommand);
  connect(ui_.player, &Player::PositionChanged, this, [this](double seconds) { ShowPosition(seconds); });
  connect(ui_.seekSlider, &QSlider::sliderMoved, this, [this](int at) {
    Guarded([&] { ui_.player->Seek(ui_.player->Seconds() * at / 1000.0); });
  });
  connect(ui_.volumeSlider, &QSlider::valueChanged, this, [this](int volume) { ui_.player->SetVolume(volume / 100.0); });
  connect(ui_.player, &Player::StateChanged, this, [this](bool playing) { Guarded([&] { PlayerStateChanged(playing); }); });
  connect(ui_.player, &Player::Picture, this, [this](const QImage& frame) { ui_.preview->ShowFrame(frame); });
  on(ui_.preview, &Preview::Changed, &MainWindow::PreviewChanged);
  connect(ui_.kindFilter, &QComboBox::currentIndexChanged, this,
          [this](int family) { ui_.itemTable->SetFamily(static_cast<KindFamily>(family)); });

  connect(ui_.itemTable, &ItemTable::MouseDown, this,
          [this](Qt::MouseButton button, QPoint point) { Guarded([&] { ItemTableMouseDown(button, point); }); });
  connect(ui_.picture, &Image::MouseDown, this,
          [this](Qt::MouseButton button, QPoint point) { Guarded([&] { PictureMouseDown(button, point); }); });
  connect(ui_.picture, &Image::MouseMove, this, [this](QPoint point) { Guarded([&] { PictureMouseMove(point); }); });
  connect(ui_.picture, &Image::MouseUp, this,
          [this](Qt::MouseButton button, QPoint point) { Guarded([&] { PictureMouseUp(button, point); }); });

  browser_cache_.entry_found = [this](const BrowserCache::Entry& entry, bool& cancel) { CacheEntryFound(entry, cancel); };
}

}  // namespace quarrimo
