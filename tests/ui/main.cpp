// SPDX-License-Identifier: GPL-3.0-or-later
// The window tests run on the offscreen platform (or under Xvfb), with the user's folders
// pointed at a scratch folder so nothing touches the real desktop or caches.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>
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
  // The window's settings go to this process's folder too: on Windows the
  // system's own format is the registry, which every test process would
  // share (ctest runs them side by side).
  QSettings::setDefaultFormat(QSettings::IniFormat);
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, home.path() + "/XDG_CONFIG_HOME");
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Dormiset"));
  QApplication::setFont(quarrimo::InterfaceFont(12));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
