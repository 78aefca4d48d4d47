// SPDX-License-Identifier: GPL-3.0-or-later
// quarrimo-windows-check: the desktop pieces of the program driven one step
// at a time, so that scripts/test-windows can look at what each step left in
// the registry and on disk with Wine's own tools.
//
//   menu-add EXE     adds the context-menu entry that starts EXE
//   menu-remove      removes it
//   marker           writes the settings marker for this program and prints
//                    the file it went to

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "platform/shared_library.h"
#include "platform/utf8_path.h"
#include "shell/context_menu.h"
#include "shell/settings_marker.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args = quarrimo::Utf8Arguments(argc, argv);
  try {
    if (args.size() == 3 && args[1] == "menu-add") {
      quarrimo::AddContextMenuEntry(quarrimo::PathFromUtf8(args[2]));
    } else if (args.size() == 2 && args[1] == "menu-remove") {
      quarrimo::RemoveContextMenuEntry();
    } else if (args.size() == 2 && args[1] == "marker") {
      const auto self = quarrimo::ExecutableFolder() / "quarrimo-windows-check.exe";
      quarrimo::WriteSettingsMarker(self);
      std::printf("%s\n", quarrimo::Utf8FromPath(quarrimo::SettingsMarkerPath(self)).c_str());
    } else {
      std::fprintf(stderr, "usage: quarrimo-windows-check menu-add EXE | menu-remove | marker\n");
      return 2;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
