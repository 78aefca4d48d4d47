// The program: the application title, the main window, the hidden help
// window, then the event loop until the main window has closed.
#include <QApplication>

#include "ui/form1.h"
#include "ui/form5.h"
#include "ui/glyphs.h"
#include "ui/presenter.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Dormiset"));
  // Message boxes and menus are windows of their own and do not inherit the
  // main window's font; they need the CJK fallback just as much.
  QApplication::setFont(quarrimo::InterfaceFont(12));

  quarrimo::QtPresenter presenter;
  quarrimo::StartupInfo startup{std::filesystem::path(QApplication::applicationFilePath().toStdString()),
                                QApplication::arguments().mid(1)};
  quarrimo::Tform1 form1(presenter, std::move(startup));
  auto* Form5 = new quarrimo::TForm5(&form1);  // owned by the main window, hidden until asked for
  form1.SetHelpWindow(Form5);
  form1.show();
  return QApplication::exec();
}
