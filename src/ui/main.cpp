// SPDX-License-Identifier: GPL-3.0-or-later
// The program: the application title, the main window, the hidden help
// window, then the event loop until the main window has closed.
//
// `--benchmark-open FILE` is for timing: it opens FILE as a double-click on
// it in the file pane does, and quits as soon as the list is filled, without
// entering the event loop. Messages go to stderr instead of boxes, so nothing
// waits for a click, and the time the open itself took (from the double-click
// to the filled list, without the program's start-up) is printed there too.
// Run it with QT_QPA_PLATFORM=offscreen.
#include <QApplication>
#include <QDir>

#include <chrono>
#include <cstdio>
#include <ctime>

#include "ui/controls.h"
#include "ui/main_window.h"
#include "ui/help_window.h"
#include "ui/glyphs.h"
#include "ui/item_table.h"
#include "ui/presenter.h"
#include "ui/qt_path.h"
#include "ui/texts.h"
#include "ui/translations.h"

namespace {

void Write(const QString& text, std::FILE* to) { std::fputs(text.toUtf8().constData(), to); }

// The answers that need no window, given before Qt looks for a display, so
// that they work on a machine without one.
bool AnswerWithoutWindow(const QStringList& arguments) {
  if (arguments.isEmpty()) return false;
  if (arguments.front() == u"--help" || arguments.front() == u"-h") {
    Write(quarrimo::texts::Usage(), stdout);
    return true;
  }
  if (arguments.front() == u"--version") {
    Write(quarrimo::texts::VersionLine(QStringLiteral(QUARRIMO_VERSION)) + u'\n', stdout);
    return true;
  }
  return false;
}

// Shows messages on stderr: a benchmark run must never wait for a click.
class BenchmarkPresenter : public quarrimo::QtPresenter {
 public:
  void ShowMessage(const QString& text) override { Print(text); }
  void ShowMessageBox(const QString& text, const QString&) override { Print(text); }
  void ShowError(const QString& text) override { Print(text); }

 private:
  static void Print(const QString& text) { std::fprintf(stderr, "%s\n", text.toUtf8().constData()); }
};

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
  QStringList raw;
  for (int i = 1; i < argc; ++i) raw.append(QString::fromLocal8Bit(argv[i]));
  if (AnswerWithoutWindow(raw)) return 0;

  QApplication app(argc, argv);
  QApplication::setApplicationName(quarrimo::texts::ApplicationTitle());
  // Message boxes and menus are windows of their own and do not inherit the
  // main window's font; they need the CJK fallback just as much.
  QApplication::setFont(quarrimo::InterfaceFont(12));
  quarrimo::InstallQtTranslations(QLocale::system());

  // Qt has taken its own options (-platform…) out of these.
  QStringList arguments = QApplication::arguments().mid(1);
  if (AnswerWithoutWindow(arguments)) return 0;
  const bool benchmark = !arguments.isEmpty() && arguments.front() == u"--benchmark-open";
  if (benchmark) {
    if (arguments.size() != 2) {
      Write(quarrimo::texts::Usage(), stderr);
      return 2;
    }
    arguments.removeFirst();  // the file is then shown in the file pane, as at a normal start
  }

  quarrimo::QtPresenter interactive;
  BenchmarkPresenter unattended;
  quarrimo::Presenter& presenter = benchmark ? static_cast<quarrimo::Presenter&>(unattended) : interactive;
  quarrimo::StartupInfo startup{quarrimo::ToPath(QDir::toNativeSeparators(QApplication::applicationFilePath())),
                                arguments};
  quarrimo::MainWindow window(presenter, std::move(startup));
  auto* helpWindow = new quarrimo::HelpWindow(&window);  // owned by the main window, hidden until asked for
  window.SetHelpWindow(helpWindow);
  window.show();
  if (benchmark) {
    const auto wall_start = std::chrono::steady_clock::now();
    const double cpu_start = ProcessCpuSeconds();
    window.Run(&quarrimo::MainWindow::OpenChosenFile);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
    std::fprintf(stderr, "open: wall %.4f s, cpu %.4f s\n", wall, ProcessCpuSeconds() - cpu_start);
    const bool filled = window.ui().itemTable->Count() > 0;
    window.close();
    return filled ? 0 : 1;
  }
  return QApplication::exec();
}
