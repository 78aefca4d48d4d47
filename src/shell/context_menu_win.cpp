// SPDX-License-Identifier: GPL-3.0-or-later
// The Explorer verb for every file type, under HKEY_CLASSES_ROOT:
//   *\Shell\Quarrimo..          the verb key; without a default value its name
//                               is the menu text
//   *\Shell\Quarrimo..\command  default value "<exe>" "%1"
// Explorer replaces %1 with the clicked file and starts the program directly,
// so the quotes keep a path with blanks in one argument each.

#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0600  // RegDeleteTreeW
#endif
#include <windows.h>

#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "shell/context_menu.h"

namespace quarrimo {
namespace {

constexpr wchar_t kVerbKey[] = L"*\\Shell\\Quarrimo..";
constexpr wchar_t kCommandKey[] = L"*\\Shell\\Quarrimo..\\command";
constexpr char kCommandKeyText[] = "*\\Shell\\Quarrimo..\\command";

struct KeyCloser {
  void operator()(HKEY key) const { RegCloseKey(key); }
};
using KeyHandle = std::unique_ptr<std::remove_pointer_t<HKEY>, KeyCloser>;

// The system's words for a registry call's status, in UTF-8, without the
// line end and full stop that Windows puts after them.
std::string SystemText(LSTATUS status) {
  wchar_t text[512];
  DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                static_cast<DWORD>(status), 0, text, static_cast<DWORD>(std::size(text)), nullptr);
  while (length > 0 && std::wstring_view(L" \t\r\n.").find(text[length - 1]) != std::wstring_view::npos) --length;
  if (length == 0) return "error " + std::to_string(status);
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(bytes > 0 ? bytes : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), utf8.data(), bytes, nullptr, nullptr);
  return utf8;
}

}  // namespace

void AddContextMenuEntry(const std::filesystem::path& exe_path) {
  HKEY raw = nullptr;
  // Creates the missing keys on the way and opens an existing one as it is.
  if (const LSTATUS status = RegCreateKeyExW(HKEY_CLASSES_ROOT, kCommandKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                             KEY_SET_VALUE, nullptr, &raw, nullptr);
      status != ERROR_SUCCESS)
    throw ShellError(std::string("Failed to create key ") + kCommandKeyText, SystemText(status));
  const KeyHandle command(raw);

  // Explorer runs the command as written: a path with forward slashes (as Qt
  // gives the program's own) is written with the system's backslashes.
  std::filesystem::path exe = exe_path;
  const std::wstring line = L"\"" + exe.make_preferred().wstring() + L"\" \"%1\"";
  const auto bytes = static_cast<DWORD>((line.size() + 1) * sizeof(wchar_t));  // with the terminating null
  if (const LSTATUS status =
          RegSetValueExW(command.get(), nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(line.c_str()), bytes);
      status != ERROR_SUCCESS)
    throw ShellError("Failed to set data for ''", SystemText(status));
}

void RemoveContextMenuEntry() {
  HKEY raw = nullptr;
  // RegDeleteTreeW on an open key empties it (subkeys and values); the key
  // itself then goes with RegDeleteKeyW. Failures, a missing key among them,
  // are not reported.
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, kVerbKey, 0, DELETE | KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE | KEY_SET_VALUE,
                    &raw) != ERROR_SUCCESS)
    return;
  {
    const KeyHandle verb(raw);
    RegDeleteTreeW(verb.get(), nullptr);
  }
  RegDeleteKeyW(HKEY_CLASSES_ROOT, kVerbKey);
}

}  // namespace quarrimo
