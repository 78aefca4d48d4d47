#pragma once
// The main window: browsing panes on the left, the preview in the middle,
// the resource list on the right, the status bar along the bottom and the
// menu bar and toolbar along the top. Every command runs synchronously in
// one of the handlers below, named after the control and the event.

#include <QMainWindow>
#include <QStringList>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cache/browser_cache.h"
#include "extract/catalogue.h"
#include "extract/extractor.h"
#include "extract/front_end.h"
#include "platform/limits.h"

class QAction;
class QCheckBox;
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
class ListBox;
class Presenter;
class Player;
class Preview;
class SpeedButton;
class StatusBar;
class TForm5;

// What the program was started with.
struct StartupInfo {
  std::filesystem::path exe_path;  // the program's own executable
  QStringList arguments;           // command-line arguments, without the program
};

class Tform1 : public QMainWindow, public FrontEnd {
  Q_OBJECT
 public:
  // Builds the window and runs FormCreate.
  Tform1(Presenter& presenter, StartupInfo startup);
  ~Tform1() override;

  // The help window, created hidden by the main block after this window.
  void SetHelpWindow(TForm5* help) { Form5 = help; }

  // Runs a handler as the event loop would: an error that escapes it is shown
  // in the error box, and the program carries on.
  void Guarded(const std::function<void()>& handler);
  void Run(void (Tform1::*handler)()) {
    Guarded([this, handler] { (this->*handler)(); });
  }

  // ---- handlers: start, browsing, open flow
  void FormCreate();
  void FormClose();
  void FileListBox1Click();
  void FileListBox1DblClick();
  // Each command is one QAction, shared by its menu item and its toolbar
  // button: Open1 with SpeedButton1, Saveas2 with SpeedButton4, Contents1
  // with SpeedButton3, IECache1Toggle with SpeedButton2, ZoomIn1 with
  // SpeedButton5, ZoomOut1 with SpeedButton6, FitToWindow1 with SpeedButton7.
  void SpeedButton1Click();
  void Open1Click() { SpeedButton1Click(); }
  void Exit1Click();
  void Addtorightmenu1Click();
  void Deletefromrightmenu1Click();
  void AllMedia1Click();

  // ---- handlers: resource list, preview, saving
  void ListBox1Click();
  void ListBox1MouseDown(Qt::MouseButton button, QPoint point);
  void Image1MouseDown(Qt::MouseButton button, QPoint point);
  void Image1MouseMove(QPoint point);
  void Image1MouseUp(Qt::MouseButton button, QPoint point);
  void Saveas1Click();
  void Saveas2Click() { Saveas1Click(); }
  void SpeedButton4Click() { Saveas1Click(); }

  // ---- handlers: zooming the preview
  void ZoomIn1Click();
  void ZoomOut1Click();
  void ActualSize1Click();
  void FitToWindow1Click();

  // ---- handlers: browser-cache list
  void SpeedButton2Click();
  void IECache1Entry(const BrowserCache::Entry& entry, bool& Cancel);
  void ListBox2DblClick();

  // ---- handlers: help and About
  void Contents1Click();
  void SpeedButton3Click() { Contents1Click(); }
  void About1Click();

  // ---- FrontEnd: what the core asks of the window while it opens a movie
  void ClearList() override;
  void ItemAdded(const Item& item) override;
  int ProgressMax() override;
  void SetProgress(int position) override;
  void ReportProblems(std::span<const Problem> problems) override;

  // After ExtractSwf: the status text, the enabling of the list and the save
  // commands, and the preview of line 0. Shared by the file pane and the cache list.
  void HandleOpenResult(bool ok);

  // The items of the movie opened last.
  Catalogue& catalogue() { return catalogue_; }

  // ---- components, under their designer names
  CoolBar* CoolBar1 = nullptr;
  QWidget* ToolBar1 = nullptr;
  SpeedButton* SpeedButton2 = nullptr;
  QCheckBox* CheckBox1 = nullptr;
  QFrame* ToolButton3 = nullptr;
  SpeedButton* SpeedButton1 = nullptr;
  QFrame* ToolButton4 = nullptr;
  SpeedButton* SpeedButton4 = nullptr;
  QFrame* ToolButton6 = nullptr;
  SpeedButton* SpeedButton3 = nullptr;
  QFrame* ToolButton7 = nullptr;
  SpeedButton* SpeedButton5 = nullptr;
  SpeedButton* SpeedButton6 = nullptr;
  SpeedButton* SpeedButton7 = nullptr;
  DriveComboBox* DriveComboBox1 = nullptr;
  DirectoryListBox* DirectoryListBox1 = nullptr;
  FileListBox* FileListBox1 = nullptr;
  ListBox* ListBox2 = nullptr;
  Preview* Panel1 = nullptr;
  Image* Image1 = nullptr;  // inside Panel1
  ListBox* ListBox1 = nullptr;
  StatusBar* StatusBar1 = nullptr;
  QProgressBar* ProgressBar1 = nullptr;
  QMenuBar* MainMenu1 = nullptr;
  QMenu* File1 = nullptr;
  QAction* Open1 = nullptr;
  QAction* Saveas2 = nullptr;
  QAction* Exit1 = nullptr;
  QMenu* View1 = nullptr;
  QAction* ZoomIn1 = nullptr;
  QAction* ZoomOut1 = nullptr;
  QAction* ActualSize1 = nullptr;
  QAction* FitToWindow1 = nullptr;
  QAction* PlayStop1 = nullptr;  // 播放 / 停止 the selected sound or video
  Player* Player1 = nullptr;
  QMenu* tools1 = nullptr;
  QAction* EXESWF1 = nullptr;
  QAction* SWFEXE1 = nullptr;
  QMenu* Options1 = nullptr;
  QAction* Addtorightmenu1 = nullptr;
  QAction* Deletefromrightmenu1 = nullptr;
  QAction* AllMedia1 = nullptr;  // 全部媒体: full mode, remembered per user
  QMenu* Help1 = nullptr;
  QAction* Contents1 = nullptr;
  QAction* About1 = nullptr;
  QAction* IECache1Toggle = nullptr;
  QMenu* PopupMenu1 = nullptr;
  QAction* Saveas1 = nullptr;
  QFileDialog* OpenDialog1 = nullptr;  // made on first use: OpenDialog()
  QFileDialog* SaveDialog1 = nullptr;  // made on first use: SaveDialog()
  QFileDialog& OpenDialog();
  QFileDialog& SaveDialog();
  BrowserCache IECache1;
  TForm5* Form5 = nullptr;

  // Drag state of the preview picture.
  bool PanDragging = false;
  std::int32_t PanOriginX = 0;
  std::int32_t PanOriginY = 0;

  // Full local path behind each line of ListBox2.
  std::vector<std::string> CacheFileNames;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildToolbar();
  void BuildPanes();
  void BuildMenus();
  void BuildDialogs();
  void Wire();
  void BuildAccessKeys();
  void OpenMovie(const std::filesystem::path& path);
  void SetSaveCommandsEnabled(bool enabled);
  void SetPreviewCommandsEnabled();
  void PreviewChanged();
  void ShowPreview(const Item& item);
  void PlayStop1Click();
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
};

}  // namespace quarrimo
