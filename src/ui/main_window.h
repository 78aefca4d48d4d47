// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window: browsing panes on the left, the preview in the middle,
// the resource list on the right, the status bar along the bottom and the
// menu bar and toolbar along the top. Every command runs synchronously in
// one of the handlers below, named after the control and the event.

#include <QMainWindow>
#include <QPoint>
#include <QSize>
#include <QTemporaryDir>
#include <QStringList>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cache/browser_cache.h"
#include "extract/catalogue.h"
#include "extract/extractor.h"
#include "extract/front_end.h"
#include "extract/item_files.h"
#include "platform/limits.h"

class QAction;
class QCheckBox;
class QLabel;
class QSlider;
class QDragEnterEvent;
class QDropEvent;
class QMimeData;
class QComboBox;
class QSplitter;
class QFileDialog;
class QFrame;
class QMenu;
class QMenuBar;
class QProgressBar;

namespace quarrimo {

class CoolBar;
class DirectoryListBox;
class DriveComboBox;
class FileListBox;
class Image;
class ItemTable;
class ListBox;
class Presenter;
class Player;
class Preview;
class ProblemList;
class SpeedButton;
class StatusBar;
class HelpWindow;

// What the program was started with.
struct StartupInfo {
  std::filesystem::path exe_path;  // the program's own executable
  QStringList arguments;           // command-line arguments, without the program
};

class MainWindow : public QMainWindow, public FrontEnd {
  Q_OBJECT
 public:
  // The client area when the window first opens.
  static constexpr QSize kClientSize{755, 448};

  // Builds the window and runs StartUp.
  MainWindow(Presenter& presenter, StartupInfo startup);
  ~MainWindow() override;

  // The help window, created hidden by the main block after this window.
  void SetHelpWindow(HelpWindow* help) { help_window_ = help; }
  HelpWindow* Help() const { return help_window_; }

  // Runs a handler as the event loop would: an error that escapes it is shown
  // in the error box, and the program carries on.
  void Guarded(const std::function<void()>& handler);
  // While long work runs (an open, a preview being made, a saving) the
  // window handles its events at the work's progress points: a command
  // given there is not taken, but Exit, which cancels the work and closes
  // the window once it has ended.
  void Run(void (MainWindow::*handler)()) {
    if (in_work_events_ && handler != &MainWindow::ExitCommand) return;
    Guarded([this, handler] { (this->*handler)(); });
  }

  // ---- handlers: start, browsing, open flow
  void StartUp();
  void CloseDown();
  void FileChosen();
  void OpenChosenFile();
  // Each command is one QAction, shared by its menu item and its toolbar
  // button: openAction with openButton, saveAsAction with saveButton, helpContentsAction
  // with helpButton, cacheAction with cacheButton, zoomInAction with
  // zoomInButton, zoomOutAction with zoomOutButton, fitAction with fitButton.
  void OpenCommand();
  void ExitCommand();
  void AddContextMenuCommand();
  void RemoveContextMenuCommand();
  void AllMediaToggled();

  // ---- handlers: resource list, preview, saving
  void ItemChosen();
  void ItemTableMouseDown(Qt::MouseButton button, QPoint point);
  void PictureMouseDown(Qt::MouseButton button, QPoint point);
  void PictureMouseMove(QPoint point);
  void PictureMouseUp(Qt::MouseButton button, QPoint point);
  void SaveAsCommand();
  // 全部另存为… and 保存选中项…: one folder, the files -o writes.
  void SaveAllCommand();
  void SaveSelectedCommand();

  // ---- handlers: zooming the preview
  void ZoomInCommand();
  void ZoomOutCommand();
  void ActualSizeCommand();
  void FitCommand();

  // ---- handlers: browser-cache list
  void CacheListToggled();
  void CacheEntryFound(const BrowserCache::Entry& entry, bool& cancel);
  void OpenCacheEntry();

  // ---- handlers: help and About
  void HelpCommand();
  void AboutCommand();

  // ---- FrontEnd: what the core asks of the window while it opens a movie
  void ClearList() override;
  void ItemAdded(const Item& item) override;
  int ProgressMax() override;
  void SetProgress(int position) override;
  void ReportProblems(std::span<const Problem> problems) override;
  // Shows the open's progress in a dialog that can cancel it, once opening
  // takes longer than a moment; false once it is cancelled (or Exit was chosen).
  bool KeepGoing() override;

  // After ExtractSwf: the status text, the enabling of the list and the save
  // commands, and the preview of line 0. Shared by the file pane and the cache list.
  void HandleOpenResult(bool ok);

  // The items of the movie opened last.
  Catalogue& catalogue() { return catalogue_; }

  // The window's widgets and commands, named by their role. The program
  // reaches them only through the window's handlers; tests and screenshots
  // read them here.
  struct Widgets {
    CoolBar* toolStrip = nullptr;
    QWidget* toolBar = nullptr;
    SpeedButton* cacheButton = nullptr;
    QCheckBox* cacheShownBox = nullptr;
    QFrame* cacheSeparator = nullptr;
    SpeedButton* openButton = nullptr;
    QFrame* openSeparator = nullptr;
    SpeedButton* saveButton = nullptr;
    QFrame* saveSeparator = nullptr;
    SpeedButton* helpButton = nullptr;
    QFrame* helpSeparator = nullptr;
    SpeedButton* zoomInButton = nullptr;
    SpeedButton* zoomOutButton = nullptr;
    SpeedButton* fitButton = nullptr;
    DriveComboBox* driveBox = nullptr;
    DirectoryListBox* folderList = nullptr;
    FileListBox* fileList = nullptr;
    ListBox* cacheList = nullptr;
    Preview* preview = nullptr;
    Image* picture = nullptr;  // inside preview
    QSplitter* mainSplitter = nullptr;   // browsing panes | preview | items
    QSplitter* itemSplitter = nullptr;   // item table over the problems list
    QComboBox* kindFilter = nullptr;     // 全部 / 图片 / 声音 / 视频 / 数据
    ItemTable* itemTable = nullptr;
    ProblemList* problemList = nullptr;  // code, item, text of each problem of the open movie
    StatusBar* statusPanels = nullptr;
    QProgressBar* progressBar = nullptr;
    QMenuBar* mainMenu = nullptr;
    QMenu* fileMenu = nullptr;
    QAction* openAction = nullptr;
    QAction* saveAsAction = nullptr;
    QAction* saveAllAction = nullptr;       // 全部另存为…
    QAction* saveSelectedAction = nullptr;  // 保存选中项…
    QAction* exitAction = nullptr;
    QMenu* viewMenu = nullptr;
    QAction* zoomInAction = nullptr;
    QAction* zoomOutAction = nullptr;
    QAction* actualSizeAction = nullptr;
    QAction* fitAction = nullptr;
    QAction* playAction = nullptr;
    QAction* pauseAction = nullptr;     // 暂停 / 继续 while playing
    QWidget* playBar = nullptr;         // under the preview while a sound or a video is selected
    QSlider* seekSlider = nullptr;      // the place, in thousandths of the length
    QLabel* playTime = nullptr;         // elapsed / total
    QLabel* playNote = nullptr;         // a video's sound stream, or why it plays silently
    QSlider* volumeSlider = nullptr;    // 0 to 100  // 播放 / 停止 the selected sound or video
    Player* player = nullptr;
    QMenu* toolsMenu = nullptr;
    QAction* exeToSwfAction = nullptr;
    QAction* swfToExeAction = nullptr;
    QMenu* settingsMenu = nullptr;
    QAction* addContextMenuAction = nullptr;
    QAction* removeContextMenuAction = nullptr;
    QAction* allMediaAction = nullptr;  // 全部媒体: full mode, remembered per user
    QMenu* helpMenu = nullptr;
    QAction* helpContentsAction = nullptr;
    QAction* aboutAction = nullptr;
    QAction* cacheAction = nullptr;
    QMenu* itemMenu = nullptr;
    QAction* itemSaveAsAction = nullptr;
    QFileDialog* openDialog = nullptr;  // made on first use: OpenDialog()
    QFileDialog* saveDialog = nullptr;  // made on first use: SaveDialog()
  };
  const Widgets& ui() const { return ui_; }

  // The file dialogs, made on first use.
  QFileDialog& OpenDialog();
  QFileDialog& SaveDialog();

  // The drag state of the preview picture: dragging from a press on the
  // picture until the release, and the press point in the picture's own
  // coordinates.
  bool Dragging() const { return pan_dragging_; }
  QPoint DragOrigin() const { return {pan_origin_x_, pan_origin_y_}; }

  // The full local path behind each line of the cache list.
  const std::vector<std::string>& CacheFileNames() const { return cache_file_names_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  struct PlannedFile {
    std::size_t item;
    std::string name;            // in the folder, as -o names it ("5/3.MP3")
    std::filesystem::path file;  // the folder and the name
  };
  std::vector<PlannedFile> PlanFiles(const std::filesystem::path& folder, const std::vector<int>& rows) const;
  int WriteFiles(const std::filesystem::path& folder, const std::vector<PlannedFile>& plan, ExistingFile existing,
                 bool show_progress);
  void SaveItems(const std::vector<int>& rows);
  QMimeData* DragFiles(const std::vector<int>& rows);
  void AddProblem(const Problem& problem);
  void AddProblems(std::span<const Problem> problems);
  void RestoreLayout();
  void SaveLayout();
  static bool FitsAScreen(const QRect& frame);
  static void SettleLayout(QWidget* widget);
  void UpdateTitle();
  void ShowMode();
  void BuildToolbar();
  void BuildPanes();
  void BuildMenus();
  void BuildDialogs();
  void Wire();
  void BuildAccessKeys();
  void OpenMovie(const std::filesystem::path& path);
  // Long work in the window (an open, a preview, a saving): runs `work` with
  // the window busy, closes the progress dialog after it and closes the
  // window when Exit was chosen meanwhile.
  void RunBusy(const std::function<void()>& work);
  // The question of a cancellable piece of work: shows `label` with the
  // progress at `done` of `total` (0 of 0: work of no known length).
  bool GoOn(const QString& label, int done, int total);
  void SetSaveCommandsEnabled(bool enabled);
  void SetPreviewCommandsEnabled();
  void PreviewChanged();
  void ShowPreview(const Item& item);
  int EmbeddedItemCount(const Item& movie) const;
  // The sound stream that plays beside a video: of its movie and its
  // timeline, and playable; nullptr when there is none.
  const Item* SoundStreamBeside(const Item& video) const;
  void PlayCommand();
  void PauseCommand();
  void ShowPosition(double seconds);
  void PlayerStateChanged(bool playing);
  void ShowPlayer(bool shown);
  void BrowseToFile(const QString& path);
  QString MovieFolder() const;
  bool SaveItem(const Item& item, const QString& name);

  Presenter& presenter_;
  StartupInfo startup_;
  Limits limits_;
  Catalogue catalogue_;
  SwfExtractor extractor_;
  bool help_placed_ = false;
  bool listed_all_media_ = false;  // the list was filled in full mode
  QString movie_path_;         // the movie opened last, as the user named it
  QString save_dialog_movie_;  // the movie the save dialog was last pointed at
  QString open_movie_;          // the movie the list holds, empty when none
  QString last_folder_;        // where the user last saved (a movie's folder first)

  Widgets ui_;
  std::unique_ptr<QTemporaryDir> drag_folder_;  // files made for drags, removed with the window
  int drags_ = 0;
  BrowserCache browser_cache_;
  HelpWindow* help_window_ = nullptr;
  bool pan_dragging_ = false;
  std::int32_t pan_origin_x_ = 0;
  std::int32_t pan_origin_y_ = 0;
  std::vector<std::string> cache_file_names_;
  bool busy_ = false;              // long work under way (RunBusy)
  bool in_work_events_ = false;    // handling events at one of its progress points
  bool quit_after_work_ = false;   // Exit was chosen during it
  bool opening_ = false;           // the work is an open: its progress is the dialog's
  int open_progress_ = 0;          // where the open's walk is, of ProgressMax()
};

}  // namespace quarrimo
