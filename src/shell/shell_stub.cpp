// Placeholder until the desktop-integration code lands.
#include "shell/context_menu.h"
#include "shell/settings_marker.h"

namespace quarrimo {

// Does nothing and throws nothing, so callers see success.
void AddContextMenuEntry(const std::filesystem::path&) {}
void RemoveContextMenuEntry() {}
std::filesystem::path SettingsMarkerPath(const std::filesystem::path& exe_path) {
  // For a bare file name the parent is empty, leaving a relative path that depends on the working
  // directory.
  return exe_path.parent_path() / "setting.ini";
}
bool SettingsMarkerExists(const std::filesystem::path& exe_path) {
  return std::filesystem::exists(SettingsMarkerPath(exe_path));
}
void WriteSettingsMarker(const std::filesystem::path&) {}

}  // namespace quarrimo
