// The window tests run on the offscreen platform (or under Xvfb), with the user's folders
// pointed at a scratch folder so nothing touches the real desktop or caches.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include "ui/glyphs.h"

int main(int argc, char** argv) {
  // Offscreen unless told otherwise: QT_QPA_PLATFORM=xcb under xvfb-run runs
  // them on a real X server.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir home;
  if (!home.isValid()) return 1;
  for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
    qputenv(name, home.path().toUtf8() + "/" + name);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Dormiset"));
  QApplication::setFont(quarrimo::InterfaceFont(12));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
