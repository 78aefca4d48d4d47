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

#include <memory>
#include <string>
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

}  // namespace

void AddContextMenuEntry(const std::filesystem::path& exe_path) {
  HKEY raw = nullptr;
  // Creates the missing keys on the way and opens an existing one as it is.
  if (RegCreateKeyExW(HKEY_CLASSES_ROOT, kCommandKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr,
                      &raw, nullptr) != ERROR_SUCCESS)
    throw ShellError(std::string("Failed to create key ") + kCommandKeyText);
  const KeyHandle command(raw);

  const std::wstring line = L"\"" + exe_path.wstring() + L"\" \"%1\"";
  const auto bytes = static_cast<DWORD>((line.size() + 1) * sizeof(wchar_t));  // with the terminating null
  if (RegSetValueExW(command.get(), nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(line.c_str()), bytes) !=
      ERROR_SUCCESS)
    throw ShellError("Failed to set data for ''");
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
