// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main_window.h"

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
#include <QLabel>
#include <QResizeEvent>
#include <QSlider>
#include <QShortcut>
#include <QSplitter>
#include <QComboBox>
#include <QStyle>
#include <limits>
#include <optional>
#include <span>
#include <stdexcept>

#include "codec/jpeg_decoder.h"
#include "extract/messages.h"
#include "extract/vector_handlers.h"
#include "platform/cancellation.h"
#include "platform/file_io.h"
#include "platform/utf8_path.h"
#include "shell/context_menu.h"
#include "shell/settings_marker.h"
#include "swf/tag.h"
#include "ui/browsing_panes.h"
#include "ui/controls.h"
#include "ui/help_window.h"
#include "ui/glyphs.h"
#include "ui/item_table.h"
#include "ui/presenter.h"
#include "ui/qt_path.h"
#include "ui/player.h"
#include "ui/preview.h"
#include "ui/preview_choice.h"
#include "ui/problem_list.h"
#include "ui/texts.h"

namespace quarrimo {
namespace {

QString FromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The user's own settings: in the per-user configuration folder, on Windows
// in the user's registry (the default format is the system's own unless a
// test points it at a folder of its own).
QSettings UserSettings() {
  return QSettings(QSettings::defaultFormat(), QSettings::UserScope, QStringLiteral("quarrimo"),
                   QStringLiteral("quarrimo"));
}

QString DurationText(const Item& item) {
  const std::optional<double> seconds = DurationOf(item);
  return seconds ? Player::Duration(*seconds) : QString();
}

// A length in twips, in pixels: a whole number, or with the twentieths it has.
QString Pixels(std::int64_t twips) {
  if (twips % 20 == 0) return QString::number(twips / 20);
  QString text = QString::number(static_cast<double>(twips) / 20.0, 'f', 2);
  if (text.endsWith(u'0')) text.chop(1);
  return text;
}

// The status bar's movie panel: what the header of the movie opened last
// says, or nothing when there is none.
void ShowMovieHeader(StatusBar& bar, const std::optional<MovieHeader>& header) {
  if (!header) {
    bar.SetPanelText(StatusBar::kMoviePanel, QString());
    return;
  }
  QString method = texts::Uncompressed();
  if (header->compression == SwfCompression::kZlib) method = texts::Zlib();
  if (header->compression == SwfCompression::kLzma) method = texts::Lzma();
  const bool compressed = header->compression != SwfCompression::kNone;
  const QString said = compressed ? texts::CompressedWith(method) : method;
  const QString width = Pixels(header->stage.Width());
  const QString height = Pixels(header->stage.Height());
  const QString rate = QString::number(header->FrameRate(), 'g', 4);  // as a video's rate is shown
  bar.SetPanelText(StatusBar::kMoviePanel,
                   texts::MovieHeaderPanel(header->version, method, width, height, rate, header->frame_count),
                   texts::MovieHeaderSpoken(header->version, said, width, height, rate, header->frame_count),
                   texts::MovieHeaderTip(header->version, said, width, height, rate, header->frame_count,
                                         header->file_length, compressed));
}

QString WithKind(const QString& name, const QString& kind) {
  const QString extension = u'.' + kind;
  return name.endsWith(extension, Qt::CaseInsensitive) ? name : name + extension;
}

// The embedded movie a line belongs to: "5/" of "5/3.FLV", "" for the movie's own.
std::string_view MoviePrefix(std::string_view line) {
  const std::size_t slash = line.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : line.substr(0, slash + 1);
}

bool IsSoundStreamTag(std::uint16_t tag) {
  return tag == static_cast<std::uint16_t>(TagCode::kSoundStreamHead) ||
         tag == static_cast<std::uint16_t>(TagCode::kSoundStreamHead2) ||
         tag == static_cast<std::uint16_t>(TagCode::kSoundStreamBlock);
}

QImage ImageFromData(std::span<const std::uint8_t> bytes, const char* format, const QString& invalid) {
  QImage image;
  if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()) ||
      !image.loadFromData(bytes.data(), static_cast<int>(bytes.size()), format))
    throw std::runtime_error(invalid.toStdString());
  return image;
}

QImage ImageFromJpeg(const ItemBytes& jpeg, std::uint64_t max_pixels, const QString& invalid) {
  const DecodedPixels pixels = DecodeJpeg(jpeg.Pieces(), max_pixels);
  const auto row = static_cast<std::size_t>(pixels.width) * 3;
  if (pixels.width <= 0 || pixels.height <= 0 || row > static_cast<std::size_t>(std::numeric_limits<int>::max()) ||
      pixels.rgb.size() / row < static_cast<std::size_t>(pixels.height))
    throw std::runtime_error(invalid.toStdString());
  const QImage view(pixels.rgb.data(), pixels.width, pixels.height, static_cast<qsizetype>(row),
                    QImage::Format_RGB888);
  return view.copy();  // the decoded pixels go away with this function
}

// The preview paints drawings no larger than this a side: a shape's bounds
// may claim far more than any screen shows.
constexpr std::uint32_t kDrawingPreviewSide = 2048;

// An SVG item's drawing, painted as its PNG is (at scale 1, or smaller to
// fit `most_side`), without making its document; nothing once the document
// is made (saved), when the recipe is gone.
std::optional<QImage> ImageFromDrawing(const Item& item, std::uint32_t most_side) {
  const auto* recipe = dynamic_cast<const PictureRecipe*>(item.bytes.Recipe());
  if (recipe == nullptr) return std::nullopt;
  const Bitmap picture = recipe->Picture(most_side);
  const QImage view(picture.rgba.data(), static_cast<int>(picture.width), static_cast<int>(picture.height),
                    static_cast<qsizetype>(picture.width) * 4, QImage::Format_RGBA8888_Premultiplied);
  return view.copy();  // the painted pixels go away with this function
}

}  // namespace

MainWindow::MainWindow(Presenter& presenter, StartupInfo startup)
    : QMainWindow(nullptr),
      presenter_(presenter),
      startup_(std::move(startup)),
      extractor_(catalogue_, *this, limits_) {
  setObjectName(QStringLiteral("mainWindow"));
  setWindowTitle(texts::WindowTitle());
  setWindowIcon(WindowIcon());
  setFont(InterfaceFont(12));
  setAcceptDrops(true);

  auto* client = new QWidget(this);
  setCentralWidget(client);
  BuildMenus();
  BuildToolbar();
  BuildPanes();
  BuildAccessKeys();
  Wire();

  // The client area's first size is 755 × 448, centred on the screen; the
  // user's own size, place and panes come back when they still fit a screen.
  resize(kClientSize.width(), kClientSize.height() + ui_.mainMenu->sizeHint().height());
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
  // The panes are laid out now rather than at the first show, so that the
  // window is complete (and its panes measurable) from the start.
  SettleLayout(this);
  ui_.mainSplitter->setSizes({145, 457, 139});
  ui_.itemSplitter->setSizes({300, 85});
  RestoreLayout();
  SettleLayout(this);

  // The keyboard starts where a movie is chosen: Enter opens the selected one.
  ui_.fileList->setFocus(Qt::OtherFocusReason);
  Guarded([this] { StartUp(); });
}

MainWindow::~MainWindow() {
  // The walk may still hold the cache component's callback into this window.
  browser_cache_.entry_found = nullptr;
}

void MainWindow::Guarded(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const ProblemError& error) {
    // A picture that cannot be made from damaged data, found as it is previewed or saved.
    presenter_.ShowError(FromUtf8(ProblemText(error.problem())));
  } catch (const std::exception& error) {
    presenter_.ShowError(texts::InChinese(QString::fromUtf8(error.what())));
  }
}

// ---------------------------------------------------------------- start and close

// Full mode is the user's choice, kept in the user's own settings (the
// marker beside the program only records a first normal close).
// Switching the mode lists the open movie again at once, in the new mode,
// and keeps the selected line when the new list still has it.
void MainWindow::AllMediaToggled() {
  const bool all = ui_.allMediaAction->isChecked();
  extractor_.SetMode(all ? ExtractMode::kAllMedia : ExtractMode::kDefault);
  UserSettings().setValue(QStringLiteral("all_media"), all);
  ShowMode();
  if (open_movie_.isEmpty()) return;
  const int line = ui_.itemTable->ItemIndex();
  const QString text = line >= 0 ? ui_.itemTable->Line(line) : QString();
  OpenMovie(ToPath(open_movie_));
  if (text.isEmpty() || ui_.itemTable->Count() == 0) return;
  for (int row = 0; row < ui_.itemTable->Count(); ++row) {
    if (ui_.itemTable->Line(row) != text) continue;
    if (row != ui_.itemTable->ItemIndex()) {
      ui_.itemTable->SelectOnly(row);
      ItemChosen();
    }
    break;
  }
}

void MainWindow::StartUp() {
  if (!SettingsMarkerExists(startup_.exe_path)) AddContextMenuEntry(startup_.exe_path);
  // Qt paints every widget through the window's backing store, so preview is
  // already drawn double-buffered and the dragged picture does not flicker.
  pan_dragging_ = false;
  const bool all = UserSettings().value(QStringLiteral("all_media"), false).toBool();
  ui_.allMediaAction->setChecked(all);
  extractor_.SetMode(all ? ExtractMode::kAllMedia : ExtractMode::kDefault);
  ShowMode();
  if (!startup_.arguments.isEmpty()) BrowseToFile(startup_.arguments.front());
}

// ---------------------------------------------------------------- the user's layout

// The window's size and place, the splitters, the last folder and the
// fitting choice, per user. A size and place that no screen shows any more
// (a screen taken away, another resolution) is not restored.
void MainWindow::RestoreLayout() {
  QSettings settings = UserSettings();
  const QRect frame = settings.value(QStringLiteral("window/frame")).toRect();
  const QSize client = settings.value(QStringLiteral("window/size")).toSize();
  if (frame.isValid() && client.isValid() && FitsAScreen(frame)) {
    resize(client);
    move(frame.topLeft());
    if (settings.value(QStringLiteral("window/maximised"), false).toBool()) setWindowState(Qt::WindowMaximized);
  }
  ui_.mainSplitter->restoreState(settings.value(QStringLiteral("window/panes")).toByteArray());
  ui_.itemSplitter->restoreState(settings.value(QStringLiteral("window/items")).toByteArray());
  // The file pane starts in the current folder, as it always has; the last
  // folder is where the open and save dialogs start before any movie is open.
  const QString folder = settings.value(QStringLiteral("last_folder")).toString();
  if (!folder.isEmpty() && QFileInfo(folder).isDir()) last_folder_ = folder;
  const bool fitting = settings.value(QStringLiteral("fit_to_window"), false).toBool();
  ui_.preview->SetFitting(fitting);
  ui_.fitAction->setChecked(fitting);
}

void MainWindow::SaveLayout() {
  QSettings settings = UserSettings();
  // The size and place it has when not maximised.
  const QRect normal = isMaximized() ? normalGeometry() : geometry();
  settings.setValue(QStringLiteral("window/frame"), QRect(isMaximized() ? normal.topLeft() : pos(), frameGeometry().size()));
  settings.setValue(QStringLiteral("window/size"), normal.size());
  settings.setValue(QStringLiteral("window/maximised"), isMaximized());
  settings.setValue(QStringLiteral("window/panes"), ui_.mainSplitter->saveState());
  settings.setValue(QStringLiteral("window/items"), ui_.itemSplitter->saveState());
  if (!last_folder_.isEmpty()) settings.setValue(QStringLiteral("last_folder"), last_folder_);
  settings.setValue(QStringLiteral("fit_to_window"), ui_.preview->Fitting());
}

// What showing the window would do first: each layout places its widgets,
// and each widget hears of its size (a splitter shares it out then), from
// the window down.
void MainWindow::SettleLayout(QWidget* widget) {
  if (QLayout* layout = widget->layout()) layout->activate();
  if (widget->testAttribute(Qt::WA_PendingResizeEvent)) {
    widget->setAttribute(Qt::WA_PendingResizeEvent, false);
    QResizeEvent event(widget->size(), QSize());
    QCoreApplication::sendEvent(widget, &event);
  }
  for (QObject* child : widget->children()) {
    auto* w = qobject_cast<QWidget*>(child);
    if (w && !w->isWindow()) SettleLayout(w);
  }
}

bool MainWindow::FitsAScreen(const QRect& frame) {
  // Enough of the title bar must lie on a screen for the window to be moved.
  for (const QScreen* screen : QGuiApplication::screens()) {
    const QRect seen = screen->availableGeometry().intersected(frame);
    if (seen.width() >= 100 && seen.height() >= 40) return true;
  }
  return false;
}

// `<movie> - Quarrimo助手` while a movie is open, the program's name otherwise.
void MainWindow::UpdateTitle() {
  setWindowTitle(open_movie_.isEmpty() ? texts::WindowTitle()
                                       : texts::WindowTitleFor(QFileInfo(open_movie_).fileName()));
}

void MainWindow::ShowMode() {
  ui_.statusPanels->SetPanelText(2, extractor_.mode() == ExtractMode::kAllMedia ? texts::ModeAllMedia()
                                                                                : texts::ModeDefault());
}

void MainWindow::CloseDown() { WriteSettingsMarker(startup_.exe_path, limits_); }

void MainWindow::closeEvent(QCloseEvent* event) {
  // Closing in the middle of long work would pull the window from under it:
  // the work is cancelled, and the window closes once it has ended.
  if (busy_) {
    quit_after_work_ = true;
    event->ignore();
    return;
  }
  SaveLayout();
  Guarded([this] { CloseDown(); });
  if (help_window_) help_window_->hide();
  event->accept();
}

void MainWindow::ExitCommand() { close(); }

void MainWindow::AddContextMenuCommand() {
  AddContextMenuEntry(startup_.exe_path);
  ui_.statusPanels->SetPanelText(0, texts::ContextMenuAdded());
}

void MainWindow::RemoveContextMenuCommand() {
  RemoveContextMenuEntry();
  ui_.statusPanels->SetPanelText(0, texts::ContextMenuRemoved());
}

// ---------------------------------------------------------------- browsing and the open flow

void MainWindow::BrowseToFile(const QString& path) { ui_.fileList->BrowseToFile(path); }

void MainWindow::FileChosen() {
  if (const QListWidgetItem* item = ui_.fileList->currentItem()) ui_.statusPanels->SetPanelText(0, item->text());
}

// The movie's folder is where the user's files are; before any movie, the
// folder the file pane shows.
QString MainWindow::MovieFolder() const {
  return movie_path_.isEmpty() ? ui_.fileList->Directory() : QFileInfo(movie_path_).absolutePath();
}

void MainWindow::OpenCommand() {
  QFileDialog& dialog = OpenDialog();
  dialog.setDirectory(MovieFolder());
  const QString chosen = presenter_.RunFileDialog(dialog);
  if (chosen.isEmpty()) return;
  BrowseToFile(chosen);
  // The file is chosen, not opened: the keyboard goes where Enter opens it.
  ui_.fileList->setFocus(Qt::OtherFocusReason);
}

void MainWindow::OpenChosenFile() {
  presenter_.ProcessQueuedMessages();  // repaint before the window goes busy
  OpenMovie(ToPath(ui_.fileList->FileName()));
}

void MainWindow::RunBusy(const std::function<void()>& work) {
  busy_ = true;
  try {
    work();
  } catch (...) {
    busy_ = false;
    presenter_.EndProgress();
    if (quit_after_work_) close();
    throw;
  }
  busy_ = false;
  presenter_.EndProgress();
  if (quit_after_work_) close();
}

bool MainWindow::GoOn(const QString& label, int done, int total) {
  if (quit_after_work_) return false;
  // Exit stays at hand while the progress dialog keeps the window's own
  // commands out of reach.
  presenter_.OfferDuringProgress(ui_.exitAction);
  in_work_events_ = true;
  bool go_on = false;
  try {
    go_on = presenter_.ReportProgress(label, done, total);
  } catch (...) {
    in_work_events_ = false;
    throw;
  }
  in_work_events_ = false;
  return go_on && !quit_after_work_;
}

bool MainWindow::KeepGoing() {
  if (!opening_) return !quit_after_work_;
  // The dialog's bar starts at 1: at its minimum the dialog would wait its
  // moment again each time it is told so.
  return GoOn(texts::Opening(), std::max(open_progress_, 1), ProgressMax());
}

void MainWindow::OpenMovie(const std::filesystem::path& path) {
  bool ok = false;
  opening_ = true;
  open_progress_ = 0;
  try {
    RunBusy([&] { ok = extractor_.ExtractSwf(path); });
  } catch (...) {
    opening_ = false;
    throw;
  }
  opening_ = false;
  if (quit_after_work_) return;
  if (ok) movie_path_ = FromPath(path);
  open_movie_ = ok ? FromPath(path) : QString();
  UpdateTitle();
  HandleOpenResult(ok);
}

void MainWindow::HandleOpenResult(bool ok) {
  ui_.statusPanels->SetPanelText(0, QString::fromLatin1(ok ? kStatusComplete : kStatusWrong));
  // A movie refused after its header was read (a plain one too large to
  // walk) is no more open than one refused at its first bytes.
  ShowMovieHeader(*ui_.statusPanels, ok ? extractor_.Header() : std::nullopt);
  // A new list shows every kind again, so that its line 0 is on show.
  ui_.kindFilter->setCurrentIndex(0);
  if (!ok || ui_.itemTable->Count() == 0) {
    ui_.itemTable->setEnabled(false);
    ui_.kindFilter->setEnabled(false);
    SetSaveCommandsEnabled(false);
    ui_.preview->Clear(ok ? texts::NothingListed() : texts::OpenHint());
    return;
  }
  ui_.itemTable->setEnabled(true);
  ui_.kindFilter->setEnabled(true);
  ui_.itemTable->SelectOnly(0);
  ItemChosen();  // a failing preview leaves the save commands as they were
  SetSaveCommandsEnabled(true);
}

// The menu item and the toolbar button share the command.
void MainWindow::SetSaveCommandsEnabled(bool enabled) {
  ui_.saveAsAction->setEnabled(enabled);
  ui_.saveAllAction->setEnabled(enabled);
  ui_.saveSelectedAction->setEnabled(enabled);
}

// ---------------------------------------------------------------- core front end

// The preview goes with the list, so no picture outlives the movie it came from.
void MainWindow::ClearList() {
  ui_.player->Unload();
  ShowPlayer(false);
  // The list now fills in the mode set at this moment: switching the mode
  // later changes how the next movie is read, not what this list holds.
  listed_all_media_ = extractor_.mode() == ExtractMode::kAllMedia;
  ui_.itemTable->Clear();
  ui_.problemList->Clear();
  ui_.statusPanels->SetPanelText(3, QString());
  // The header goes with the list; the next one is shown once its walk is
  // done, so a walk that an error breaks off leaves none behind.
  ShowMovieHeader(*ui_.statusPanels, std::nullopt);
  ui_.preview->Clear(texts::OpenHint());
}

void MainWindow::ItemAdded(const Item& item) { ui_.itemTable->Add(item); }

int MainWindow::ProgressMax() { return ui_.progressBar->maximum(); }

void MainWindow::SetProgress(int position) {
  open_progress_ = position;
  ui_.progressBar->setValue(position);
  ui_.progressBar->setVisible(position > 0);
  // The walk keeps the event loop waiting; paint the bar now rather than later.
  ui_.progressBar->repaint();
}

// A movie refused (unreadable, too old, not a movie) or damaged as a whole
// is told in its message box, as always; every other problem (a skipped
// tag, a short sound, a refused bitmap, damaged media) goes into the
// problems list under the item table, with the count in the status bar.
void MainWindow::ReportProblems(std::span<const Problem> problems) {
  std::vector<Problem> boxed, listed;
  for (const Problem& p : problems)
    (p.movie.empty() && (IsRefusal(p.code) || IsMovieDamage(p.code)) ? boxed : listed).push_back(p);
  AddProblems(listed);
  for (const UserMessage& m : MessagesFor(boxed)) {
    if (m.caption.empty())
      presenter_.ShowMessage(FromUtf8(m.text));
    else
      presenter_.ShowMessageBox(FromUtf8(m.text), FromUtf8(m.caption));
  }
}

void MainWindow::AddProblem(const Problem& p) { AddProblems({&p, 1}); }

void MainWindow::AddProblems(std::span<const Problem> problems) {
  if (problems.empty()) return;
  ui_.problemList->Add(problems);
  ui_.statusPanels->SetPanelText(3, texts::ProblemCount(ui_.problemList->ProblemCount()));
}

// ---------------------------------------------------------------- preview, drag and save

void MainWindow::ItemChosen() {
  const int line = ui_.itemTable->ItemIndex();
  const Item* item = line >= 0 ? catalogue_.Entry(static_cast<std::size_t>(line)) : nullptr;
  if (!item) return;
  ui_.preview->Home();
  const bool made_now = item->bytes.Deferred();
  bool cancelled = false;
  try {
    // Making a large item (a picture with alpha, a long sound) can take a
    // while: the user may cancel it, and the preview then says so.
    RunBusy([&] {
      const CancelScope cancel([this] { return GoOn(texts::MakingPreview(), 0, 0); });
      try {
        ShowPreview(*item);
      } catch (const WorkCancelled&) {
        cancelled = true;
      }
    });
  } catch (...) {
    ui_.preview->Clear(QString());  // what is on show is another line's picture
    throw;
  }
  if (cancelled) {
    ui_.player->Unload();
    ShowPlayer(false);
    ui_.preview->Clear(FromUtf8(ProblemText(Problem(LimitCode::kCancelled).Of(item->origin.character)
                                                .AtTag(item->origin.tag))));
    PreviewChanged();
    return;
  }
  // What the item lacks although it was made (a video's damaged frames),
  // told once, when it is made.
  if (made_now && !item->bytes.Deferred())
    for (const Problem& notice : item->bytes.Notices()) AddProblem(notice);
  ui_.statusPanels->SetPanelText(0, ui_.itemTable->Line(line));
}

// The items an embedded movie lists: the lines under its "<id>/".
int MainWindow::EmbeddedItemCount(const Item& movie) const {
  std::string prefix = movie.line;
  const std::size_t dot = prefix.rfind('.');
  if (dot != std::string::npos) prefix.resize(dot);
  prefix += '/';
  int count = 0;
  for (const Item& item : catalogue_.ResourceItems())
    if (item.line.starts_with(prefix)) ++count;
  return count;
}

// A timeline plays one sound stream at a time: the first one listed of the
// video's timeline is the one that runs beside it.
const Item* MainWindow::SoundStreamBeside(const Item& video) const {
  if (!video.facts.timeline) return nullptr;
  const std::string_view movie = MoviePrefix(video.line);
  for (const Item& item : catalogue_.ResourceItems()) {
    if (item.kind != ItemKind::kWav && item.kind != ItemKind::kMp3) continue;
    if (!IsSoundStreamTag(item.origin.tag) || item.facts.timeline != video.facts.timeline) continue;
    if (MoviePrefix(item.line) == movie) return &item;
  }
  return nullptr;
}

// How each kind is shown is the table's choice (ui/preview_choice.cpp).
void MainWindow::ShowPreview(const Item& item) {
  ui_.player->Unload();
  ShowPlayer(false);
  const PreviewChoice choice = PreviewFor(item.kind);
  switch (choice.way) {
    case PreviewWay::kJpeg:
      ui_.preview->Show(ImageFromJpeg(item.bytes, limits_.decoded_pixels, choice.invalid()));
      break;
    case PreviewWay::kImageFile:
      ui_.preview->Show(ImageFromData(item.bytes.Contiguous(), choice.format, choice.invalid()));
      break;
    case PreviewWay::kDrawing:
      if (const std::optional<QImage> drawing = ImageFromDrawing(item, kDrawingPreviewSide)) {
        ui_.preview->Show(*drawing);
        break;
      }
      [[fallthrough]];
    case PreviewWay::kDataPanel:
      // A font file: its name and glyphs (its glyph sheet is the picture).
      if (item.kind == ItemKind::kTtf || item.kind == ItemKind::kOtf) {
        ui_.preview->Clear(texts::FontPanel(FromUtf8(std::string(item.Kind())), FromUtf8(item.facts.name.value_or("")),
                                            item.facts.glyphs ? static_cast<int>(*item.facts.glyphs) : -1,
                                            HumanSize(item.bytes.Size())));
        PreviewChanged();
        ui_.statusPanels->SetPanelText(1, texts::Bytes(item.bytes.Size()));
        break;
      }
      // Data has no picture: a panel tells its kind and size and, for a
      // movie, how many items it lists; never another line's picture.
      ui_.preview->Clear(texts::DataPanel(FromUtf8(std::string(item.Kind())), HumanSize(item.bytes.Size()),
                                          item.bytes.Size(), item.kind == ItemKind::kSwf ? EmbeddedItemCount(item) : -1));
      PreviewChanged();
      ui_.statusPanels->SetPanelText(1, texts::Bytes(item.bytes.Size()));
      break;
    case PreviewWay::kSound:
      // Full mode's sounds are files a player opens; the default mode's are
      // the movie's own data, with no picture to show.
      if (listed_all_media_) {
        ui_.preview->Clear(texts::SoundHint());
        ui_.player->Load(item.bytes.Contiguous());
        ShowPlayer(true);
        PreviewChanged();
        break;
      }
      // The default mode's sounds are the movie's data: the panel tells what they are.
      ui_.preview->Clear(texts::SoundPanel(FromUtf8(item.facts.format.value_or(std::string(item.Kind()))),
                                           item.facts.rate.value_or(0), item.facts.channels.value_or(0),
                                           HumanSize(item.bytes.Size()), DurationText(item)));
      PreviewChanged();
      break;
    case PreviewWay::kVideo:
      ui_.preview->Clear(QString());
      if (item.bytes.Size() == 0) {
        ui_.preview->Clear(texts::EmptyVideoHint());
        break;
      }
      ui_.player->Load(item.bytes.Contiguous());  // shows its first picture
      if (const Item* sound = SoundStreamBeside(item)) {
        ui_.player->SetSoundTrack(sound->bytes.Contiguous());
        ui_.playNote->setText(texts::VideoWithSound(FromUtf8(sound->line)));
      } else {
        ui_.playNote->setText(texts::VideoWithoutSound());
      }
      ShowPlayer(true);
      ui_.playNote->show();
      PreviewChanged();
      break;
    case PreviewWay::kText:
      ui_.preview->Clear(texts::TextPanel(FromUtf8(std::string(item.Kind())), FromUtf8(item.facts.text.value_or("")),
                                          HumanSize(item.bytes.Size())));
      PreviewChanged();
      ui_.statusPanels->SetPanelText(1, texts::Bytes(item.bytes.Size()));
      break;
    case PreviewWay::kNothing:
      break;
  }
}

void MainWindow::ItemTableMouseDown(Qt::MouseButton button, QPoint point) {
  if (button != Qt::RightButton) return;
  const int line = ui_.itemTable->LineAt(point);
  if (line < 0 || !ui_.itemTable->Selected(line)) return;
  // The press point in the client area, reckoned from the window's outer corner.
  const QRect outer = frameGeometry();
  const QPoint in_client = ui_.itemTable->viewport()->mapTo(centralWidget(), point);
  presenter_.Popup(*ui_.itemMenu, QPoint(outer.left() + in_client.x() + 5, outer.top() + in_client.y() + 50));
}

void MainWindow::PictureMouseDown(Qt::MouseButton, QPoint point) {
  // A click on the picture gives it the keyboard: Home and the arrows move it.
  ui_.preview->setFocus(Qt::MouseFocusReason);
  pan_dragging_ = true;
  pan_origin_x_ = point.x();
  pan_origin_y_ = point.y();
}

void MainWindow::PictureMouseMove(QPoint point) {
  if (!pan_dragging_) return;
  // The band is reckoned from the window's outer corner; 50 pixels stand for
  // the title and menu bars above the client area. Each test reads the
  // cursor afresh.
  const auto dx = [this] { return presenter_.CursorPos().x() - frameGeometry().left() - ui_.preview->x(); };
  const auto dy = [this] { return presenter_.CursorPos().y() - frameGeometry().top() - ui_.preview->y(); };
  if (!(dy() > 50)) return;
  if (!(dx() > 0)) return;
  if (!(dy() < ui_.preview->height() + 50)) return;
  if (!(dx() < ui_.preview->width())) return;
  ui_.picture->move(ui_.picture->x(), ui_.picture->y() + point.y() - pan_origin_y_);
  ui_.picture->move(ui_.picture->x() + point.x() - pan_origin_x_, ui_.picture->y());
  ui_.preview->KeepInView();
  repaint();
}

void MainWindow::PictureMouseUp(Qt::MouseButton, QPoint) { pan_dragging_ = false; }

void MainWindow::SaveAsCommand() {
  const int line = ui_.itemTable->ItemIndex();
  const Item* item = line >= 0 ? catalogue_.Entry(static_cast<std::size_t>(line)) : nullptr;
  if (!item) return;
  const QString kind = FromUtf8(std::string(item->Kind()));
  QFileDialog& dialog = SaveDialog();
  dialog.setNameFilter(texts::SaveFilter(kind));
  // A movie's first save starts in the movie's folder; its later saves where
  // the last one went.
  if (save_dialog_movie_ != movie_path_) {
    dialog.setDirectory(MovieFolder());
    save_dialog_movie_ = movie_path_;
  }
  // The line is the name offered: its last part, an embedded movie's
  // "<id>/" left out.
  const QString line_text = FromUtf8(item->line);
  dialog.selectFile(line_text.mid(line_text.lastIndexOf(u'/') + 1));
  while (true) {
    const QString chosen = presenter_.RunFileDialog(dialog);
    if (chosen.isEmpty()) return;
    // The next save starts where this one went.
    last_folder_ = QFileInfo(chosen).absolutePath();
    dialog.setDirectory(last_folder_);
    // The kind is appended unless the name already ends with it, in any case.
    const QString name = WithKind(chosen, kind);
    if (!item->Saveable() || SaveItem(*item, name)) return;
    // The user keeps the file that is there: the dialog comes back for another name.
  }
}

// A taken name is replaced only when the user says so. Creating the file
// checks the name in the same step, so a file that appears after the dialog
// closed is asked about too rather than overwritten.
bool MainWindow::SaveItem(const Item& item, const QString& name) {
  const std::filesystem::path path = ToPath(name);
  try {
    SaveNewFileAtomically(path, item.bytes.Pieces());
    return true;
  } catch (const FileExistsError&) {
  }
  const QString question = texts::ReplaceQuestion(QFileInfo(name).fileName());
  if (!presenter_.AskYesNo(question, texts::ConfirmSaveAs())) return false;
  SaveFileAtomically(path, item.bytes.Pieces());
  return true;
}

// ---------------------------------------------------------------- zoom

void MainWindow::ZoomInCommand() { ui_.preview->ZoomIn(); }

void MainWindow::ZoomOutCommand() { ui_.preview->ZoomOut(); }

void MainWindow::ActualSizeCommand() { ui_.preview->ActualSize(); }

void MainWindow::FitCommand() { ui_.preview->SetFitting(ui_.fitAction->isChecked()); }

void MainWindow::PreviewChanged() {
  // A video tells what it is; its picture, how it is shown.
  QString text = ui_.preview->Description();
  if (ui_.player->Loaded()) {
    text = ui_.player->Description() + (ui_.player->IsVideo() && !text.isEmpty() ? texts::Semicolon() + text : QString());
  }
  ui_.statusPanels->SetPanelText(1, text);
  SetPreviewCommandsEnabled();
}

// ---------------------------------------------------------------- playing

void MainWindow::PlayCommand() {
  if (!ui_.player->Loaded()) return;
  if (ui_.player->Playing()) {
    ui_.player->Stop();
    return;
  }
  // Without a sound device (or with a file that will not decode) the window
  // says why and stays as it was.
  // Without a sound device the preview says so too, not only the status bar.
  if (!ui_.player->Play()) {
    if (!ui_.player->IsVideo()) ui_.preview->Clear(ui_.player->Message());
    ui_.statusPanels->SetPanelText(1, ui_.player->Message());
    return;
  }
  // A video says whether its sound stream is heard, and if not, why.
  if (ui_.player->IsVideo() && !ui_.player->TrackPlaying()) ui_.playNote->setText(ui_.player->TrackMessage());
}

void MainWindow::PlayerStateChanged(bool playing) {
  ui_.playAction->setText(playing ? texts::Stop() : texts::Play());
  ui_.pauseAction->setEnabled(playing);
  ui_.pauseAction->setText(texts::Pause());
  if (!playing) ShowPosition(0);
  ui_.playAction->setIcon(style()->standardIcon(playing ? QStyle::SP_MediaStop : QStyle::SP_MediaPlay));
  ui_.preview->PlayButton()->adjustSize();
  if (!playing && !ui_.player->Message().isEmpty()) ui_.statusPanels->SetPanelText(1, ui_.player->Message());
}

void MainWindow::PauseCommand() {
  if (!ui_.player->Playing()) return;
  ui_.player->SetPaused(!ui_.player->Paused());
  ui_.pauseAction->setText(ui_.player->Paused() ? texts::Resume() : texts::Pause());
}

// The seek slider and "elapsed / total" follow the place.
void MainWindow::ShowPosition(double seconds) {
  const double total = ui_.player->Seconds();
  ui_.playTime->setText(texts::PlayTime(Player::Duration(seconds), Player::Duration(total)));
  if (!ui_.seekSlider->isSliderDown() && total > 0)
    ui_.seekSlider->setValue(static_cast<int>(std::lround(std::clamp(seconds / total, 0.0, 1.0) * 1000)));
}

void MainWindow::ShowPlayer(bool shown) {
  ui_.playBar->setVisible(shown);
  ui_.playNote->hide();  // a video's own, shown by it
  if (shown) ShowPosition(0);
  ui_.playAction->setEnabled(shown);
  ui_.preview->PlayButton()->setVisible(shown);
}

// The zoom commands, menu items and buttons alike. Fitting is a setting for
// every picture to come, so it can be switched before there is one.
void MainWindow::SetPreviewCommandsEnabled() {
  ui_.zoomInAction->setEnabled(ui_.preview->CanZoomIn());
  ui_.zoomOutAction->setEnabled(ui_.preview->CanZoomOut());
  ui_.actualSizeAction->setEnabled(ui_.preview->HasPicture());
  ui_.fitAction->setChecked(ui_.preview->Fitting());
}

// ---------------------------------------------------------------- browser cache

void MainWindow::CacheListToggled() {
  ui_.cacheList->setVisible(ui_.cacheList->isHidden());
  ui_.cacheShownBox->setChecked(!ui_.cacheShownBox->isChecked());
  if (!ui_.cacheShownBox->isChecked()) return;
  ui_.cacheList->Clear();
  browser_cache_.EnumerateCacheEntries(0);
}

void MainWindow::CacheEntryFound(const BrowserCache::Entry& entry, bool& cancel) {
  static_cast<void>(cancel);  // the walk always runs to its end
  const std::string& s = entry.local_file;
  if (s.find(".swf") == std::string::npos && s.find(".SWF") == std::string::npos) return;
  const std::size_t cut = s.find_last_of("\\/:");
  ui_.cacheList->Add(FromUtf8(cut == std::string::npos ? s : s.substr(cut + 1)));
  // Entries beyond the new count keep the paths of an earlier search until overwritten.
  const auto n = static_cast<std::size_t>(ui_.cacheList->Count());
  if (cache_file_names_.size() < n) cache_file_names_.resize(n);
  cache_file_names_[n - 1] = s;
}

void MainWindow::OpenCacheEntry() {
  const int line = ui_.cacheList->ItemIndex();
  if (line < 0 || static_cast<std::size_t>(line) >= cache_file_names_.size()) return;
  presenter_.ProcessQueuedMessages();
  OpenMovie(PathFromUtf8(cache_file_names_[static_cast<std::size_t>(line)]));  // the finder's names are UTF-8
}

// ---------------------------------------------------------------- help and About

void MainWindow::HelpCommand() {
  if (!help_window_) return;
  if (!help_placed_) {
    // Centred over this window the first time; afterwards it stays where the user left it.
    help_window_->move(geometry().center() - QPoint(help_window_->width() / 2, help_window_->height() / 2));
    help_placed_ = true;
  }
  help_window_->show();
}

void MainWindow::AboutCommand() {
  presenter_.ShowMessageBox(texts::About(QString::fromUtf8(kContactAddress), QStringLiteral(QUARRIMO_VERSION)),
                            QString::fromUtf8(kMessageCaption));
}

}  // namespace quarrimo
