// SPDX-License-Identifier: GPL-3.0-or-later
// The context-menu entry for desktops that follow the freedesktop.org
// conventions. There is no registry; each file manager reads desktop-entry
// files from the user's data folder:
//  - a KDE service menu offers "Quarrimo.." on every file (all/allfiles);
//  - an application entry puts Quarrimo under "Open With" for SWF files
//    (GNOME Files, Nemo, Thunar, PCManFM and KDE's own Open With list).
// The entries are not run through a shell: the launcher splits the Exec value
// by the desktop-entry rules and passes the clicked file as one argument in
// place of %f, so the file's name cannot change the command.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/file_io.h"
#include "platform/user_dirs.h"
#include "shell/context_menu.h"
#include "shell/system_reason.h"

namespace quarrimo {
namespace fs = std::filesystem;
namespace {

constexpr char kEntryFileName[] = "quarrimo.desktop";

struct EntryFile {
  const char* folder;  // below the user's data folder
  bool executable;     // KDE ignores user service menus without the execute bit
};
constexpr EntryFile kServiceMenu{"kio/servicemenus", true};
constexpr EntryFile kOpenWith{"applications", false};

// Desktop-entry files are UTF-8; a launcher drops a file that is not, so an
// executable path in another encoding cannot be written into one.
bool IsValidUtf8(std::string_view s) {
  static constexpr std::uint32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};  // shorter forms are overlong
  std::size_t i = 0;
  while (i < s.size()) {
    const auto byte = [&](std::size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(s[k])); };
    const std::uint32_t lead = byte(i);
    std::size_t extra = 0;
    std::uint32_t code = lead;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1, code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2, code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3, code = lead & 0x07;
    } else {
      return false;
    }
    if (s.size() - i <= extra) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      if ((byte(i + k) & 0xC0) != 0x80) return false;
      code = (code << 6) | (byte(i + k) & 0x3F);
    }
    if (code < kSmallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

// One argument of an Exec value, always in double quotes so that blanks and
// the other reserved characters stay inside it. Within the quotes, '"', '`',
// '$' and '\' take a backslash; '%' is doubled, since a single one would start
// a field code.
std::string QuoteExecArgument(std::string_view arg) {
  std::string out = "\"";
  for (const char c : arg) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    if (c == '%') out += '%';
    out += c;
  }
  return out + "\"";
}

// The escapes of a string value, applied over the quoting (so a backslash in
// the path ends up as four). Other control characters cannot be written at all.
std::string EscapeStringValue(std::string_view value) {
  std::string out;
  for (const char c : value) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == '\x7f') throw ShellError("Failed to set data for 'Exec'");
        out += c;
    }
  }
  return out;
}

// %f: one local file per program start, which is what the program takes; a
// launcher given several files starts one copy for each.
std::string ExecValue(const fs::path& exe_path) {
  const std::string exe = exe_path.string();
  if (!IsValidUtf8(exe)) throw ShellError("Failed to set data for 'Exec'");
  return EscapeStringValue(QuoteExecArgument(exe)) + " %f";
}

std::string ServiceMenuText(const std::string& exec) {
  return "[Desktop Entry]\n"
         "Type=Service\n"
         "Name=Quarrimo\n"
         "X-KDE-ServiceTypes=KonqPopupMenu/Plugin\n"
         "MimeType=all/allfiles;\n"
         "Actions=quarrimo;\n"
         "\n"
         "[Desktop Action quarrimo]\n"
         "Name=Quarrimo..\n"
         "Exec=" + exec + "\n";
}

// NoDisplay keeps it out of the application menus: it is there only so that
// file managers offer it for SWF files. TryExec hides a stale entry once the
// program has been moved or deleted.
std::string OpenWithText(const fs::path& exe_path, const std::string& exec) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Quarrimo\n"
         "Comment=Lists and saves the pictures, sounds and videos inside a Flash movie\n"
         "TryExec=" + EscapeStringValue(exe_path.string()) + "\n"
         "Exec=" + exec + "\n"
         "MimeType=application/x-shockwave-flash;application/vnd.adobe.flash.movie;\n"
         "NoDisplay=true\n"
         "Terminal=false\n";
}

fs::path EntryPath(const fs::path& data_dir, const EntryFile& entry) {
  return data_dir / entry.folder / kEntryFileName;
}

// Temp file and rename: a file manager reading the folder meanwhile sees the
// old entry or the new one, never half of one; the same name each time means
// that adding again replaces the entry rather than adding a second one.
void WriteEntry(const fs::path& path, const std::string& text, bool executable) {
  try {
    CreateUserFolder(path.parent_path());
    SaveFileAtomically(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    if (executable) fs::permissions(path, fs::perms::owner_exec, fs::perm_options::add);
  } catch (const std::exception& e) {
    throw ShellError("Failed to create key " + path.string(), SystemReason(e));
  }
}

fs::path DataDirOrThrow() {
  try {
    return UserDataDir();
  } catch (const std::exception& e) {
    throw ShellError(std::string("Failed to create key ") + kEntryFileName, SystemReason(e));
  }
}

}  // namespace

void AddContextMenuEntry(const fs::path& exe_path) {
  std::error_code ec;
  fs::path exe = fs::absolute(exe_path, ec);
  if (ec) exe = exe_path;
  const std::string exec = ExecValue(exe);
  const fs::path data_dir = DataDirOrThrow();
  WriteEntry(EntryPath(data_dir, kServiceMenu), ServiceMenuText(exec), kServiceMenu.executable);
  WriteEntry(EntryPath(data_dir, kOpenWith), OpenWithText(exe, exec), kOpenWith.executable);
}

void RemoveContextMenuEntry() {
  try {
    const fs::path data_dir = UserDataDir();
    std::error_code ignored;
    fs::remove(EntryPath(data_dir, kServiceMenu), ignored);
    fs::remove(EntryPath(data_dir, kOpenWith), ignored);
  } catch (const std::exception&) {
    // Removal reports nothing, also when there is no data folder to look in.
  }
}

}  // namespace quarrimo
