// SPDX-License-Identifier: GPL-3.0-or-later
// Desktop integration: the file-manager entries that start the program with
// the clicked file, and the settings marker that records a first close.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "shell/context_menu.h"
#include "shell/settings_marker.h"
#include "temp_dir.h"
#include "needed_tools.h"

namespace quarrimo {
namespace {

namespace fs = std::filesystem;

using test::TempDir;

// Sets an environment variable, or unsets it when given nullopt, for as long as the object lives,
// and then puts the earlier state back. Objects for the same name may be nested: locals are
// destroyed in reverse order, so an inner one hands back the outer one's value.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
    // The old value is copied into a string before setenv runs, because the pointer from getenv
    // may stop being valid once the environment changes.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) setenv(name, value->c_str(), 1);
    else unsetenv(name);
  }
  ~ScopedEnv() {
    // An old value that was set but empty comes back as empty, not as unset; old_ keeps the two
    // apart.
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }
  // A copy would restore the variable a second time, possibly after other code had changed it
  // again.
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  // Only the pointer is kept, so the name must outlive the object; the callers here pass string
  // literals.
  const char* name_;
  std::optional<std::string> old_;
};

// Returns the file's bytes unchanged. A file that cannot be opened gives an empty string, so a
// missing entry shows up as a failed comparison in the caller and not as an exception.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Replaces the whole file. The temporary stream is closed at the end of the statement, so the text
// is on hand for the next call. The parent folder must already exist, since a failed open is not
// reported.
void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Gives bare file names in whatever order the system lists them. The callers compare against a
// single name, so order does not matter to them; a longer expected list would need sorting first.
// A folder that does not exist throws.
std::vector<fs::path> FolderEntries(const fs::path& dir) {
  std::vector<fs::path> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
  return names;
}

// Inside single quotes the shell treats no character as special, so only the single quote needs
// work: it closes the string, adds an escaped quote and opens the string again. For example, it's
// becomes 'it'\''s'.
std::string ShellQuote(const std::string& s) {
  std::string out = "'";
  for (const char c : s) out += (c == '\'') ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Asks the shell itself, whose exit status is 0 when it can find the command. The name goes in
// unquoted, so it must be a plain word.
bool HaveProgram(const char* name) {
  return std::system(("command -v " + std::string(name) + " >/dev/null 2>&1").c_str()) == 0;
}

struct CommandRun {
  // The raw wait status from pclose, not the exit code: 0 means a clean exit, but on Linux an exit
  // code of 1 reads as 256. It stays -1 when the command could not be started.
  int status;
  std::string output;
};

// Collects standard output and standard error together. The redirection is appended to the text,
// so it covers just the last command of a list or pipeline. Arguments must already be quoted, for
// which the callers use ShellQuote.
CommandRun RunCommand(const std::string& command) {
  CommandRun run{-1, {}};
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return run;
  // A line longer than the buffer arrives in pieces that are joined again. Reading goes on to the
  // end of the output before pclose waits, so the child cannot block on a full pipe.
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) run.output += buffer;
  run.status = pclose(pipe);
  return run;
}

// The value of `key` in group `group` of a desktop-entry file's text.
std::optional<std::string> DesktopValue(const std::string& text, const std::string& group, const std::string& key) {
  std::istringstream lines(text);
  std::string line;
  bool in_group = false;
  while (std::getline(lines, line)) {
    // Each header line decides afresh whether the search is inside the group, so a key of the same
    // name in another group is not picked up. The key test below wants the equals sign right after
    // the name, so a localised key such as Name[de] does not answer for Name.
    if (!line.empty() && line.front() == '[') in_group = (line == "[" + group + "]");
    else if (in_group && line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  }
  // Nothing found is kept apart from a key that is present with an empty value, which returns an
  // empty string.
  return std::nullopt;
}

// Splits an Exec value the way a launcher does, independently of the writer:
// first the string escapes, then the argument quoting, then "%%".
std::optional<std::vector<std::string>> ParseExec(const std::string& value) {
  // First pass, undoing the string escapes. A literal backslash in a quoted path is stored as
  // four: this pass turns them into two, and the quoting pass below turns those into one. A dollar
  // sign is stored as two backslashes and the sign, which becomes one backslash and the sign here,
  // then the sign alone.
  std::string s;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\') {
      s += value[i];
      continue;
    }
    // A backslash at the very end escapes nothing, so the value is malformed.
    if (++i == value.size()) return std::nullopt;
    switch (value[i]) {
      case 's': s += ' '; break;
      case 'n': s += '\n'; break;
      case 't': s += '\t'; break;
      case 'r': s += '\r'; break;
      case '\\': s += '\\'; break;
      // An unknown escape is refused rather than passed through, so a writer that applied just one
      // of the two layers, leaving a single backslash before a dollar sign, fails here.
      default: return std::nullopt;
    }
  }
  std::vector<std::string> args;
  std::size_t i = 0;
  while (i < s.size()) {
    // Runs of spaces separate arguments without producing empty ones; an empty argument has to be
    // written as a pair of double quotes.
    if (s[i] == ' ') {
      ++i;
      continue;
    }
    std::string arg;
    if (s[i] == '"') {
      // Starts after the opening quote and stops on the closing one. The end check comes first in
      // each round, so an unclosed quote is reported before any character past the end is looked
      // at.
      for (++i;; ++i) {
        if (i == s.size()) return std::nullopt;  // quote not closed
        if (s[i] == '"') break;
        if (s[i] == '\\') {
          // Within quotes a backslash may stand only before a double quote, backtick, dollar sign
          // or backslash. The backslash is dropped and the character after it is added below, so
          // an escaped quote does not end the argument.
          if (i + 1 == s.size() || std::strchr("\"`$\\", s[i + 1]) == nullptr) return std::nullopt;
          ++i;
        }
        arg += s[i];
      }
      ++i;
      // A closing quote must be followed by a space or the end, so "a"b is malformed and not read
      // as ab.
      if (i < s.size() && s[i] != ' ') return std::nullopt;
    } else {
      for (; i < s.size() && s[i] != ' '; ++i) {
        if (std::strchr("\t\n\"'\\><~|&;$*?#()`", s[i]) != nullptr) return std::nullopt;  // reserved unquoted
        arg += s[i];
      }
    }
    // Each pair of percent signs becomes one, and the search resumes after the sign that was kept,
    // so four signs give two and not one. The field code %f has a single sign and is left as it
    // is.
    for (std::size_t p = arg.find("%%"); p != std::string::npos; p = arg.find("%%", p + 1)) arg.erase(p, 1);
    args.push_back(arg);
  }
  return args;
}

// ---------------------------------------------------------------------------
// The context-menu entry

class ContextMenuTest : public ::testing::Test {
 protected:
  // Must stay the first member: the ones below are initialised in order of declaration and use its
  // path.
  TempDir data_;
  // Points the data folder at the temporary one before a test body runs, so entries are written
  // there and not into the menus of whoever runs the tests.
  ScopedEnv xdg_data_{"XDG_DATA_HOME", data_.path().string()};
  fs::path service_menu_ = data_.path() / "kio" / "servicemenus" / "quarrimo.desktop";
  fs::path open_with_ = data_.path() / "applications" / "quarrimo.desktop";

  // The command each entry would run, split into its arguments.
  std::optional<std::vector<std::string>> ServiceMenuCommand() const {
    const auto exec = DesktopValue(ReadText(service_menu_), "Desktop Action quarrimo", "Exec");
    // A missing file, a missing key and a malformed value all come out as nullopt, which equals no
    // expected command.
    return exec ? ParseExec(*exec) : std::nullopt;
  }
  std::optional<std::vector<std::string>> OpenWithCommand() const {
    const auto exec = DesktopValue(ReadText(open_with_), "Desktop Entry", "Exec");
    return exec ? ParseExec(*exec) : std::nullopt;
  }
  // Requires exactly two arguments from both entries: the whole executable path, not split at its
  // spaces, and the field code that the launcher replaces with the clicked file.
  void ExpectBothStart(const fs::path& exe) const {
    const std::vector<std::string> expected{exe.string(), "%f"};
    EXPECT_EQ(ServiceMenuCommand(), expected) << ReadText(service_menu_);
    EXPECT_EQ(OpenWithCommand(), expected) << ReadText(open_with_);
  }
};

TEST_F(ContextMenuTest, EntriesOfferTheProgramOnEveryFileAndForSwfFiles) {
  AddContextMenuEntry("/opt/quarrimo/quarrimo");
  const std::string menu = ReadText(service_menu_);
  EXPECT_EQ(DesktopValue(menu, "Desktop Entry", "Type"), "Service");
  EXPECT_EQ(DesktopValue(menu, "Desktop Entry", "MimeType"), "all/allfiles;");
  EXPECT_EQ(DesktopValue(menu, "Desktop Entry", "Actions"), "quarrimo;");
  EXPECT_EQ(DesktopValue(menu, "Desktop Action quarrimo", "Name"), "Quarrimo..");
  // KDE ignores a service menu in the user's folder unless it is executable.
  EXPECT_NE(fs::status(service_menu_).permissions() & fs::perms::owner_exec, fs::perms::none);

  const std::string app = ReadText(open_with_);
  EXPECT_EQ(DesktopValue(app, "Desktop Entry", "Type"), "Application");
  EXPECT_EQ(DesktopValue(app, "Desktop Entry", "MimeType"),
            "application/x-shockwave-flash;application/vnd.adobe.flash.movie;");
  ExpectBothStart("/opt/quarrimo/quarrimo");
}

TEST_F(ContextMenuTest, ExecutablePathArrivesWholeWhateverItHolds) {
  const bool validate = HaveProgram("desktop-file-validate");
  // The names between them exercise every layer that ParseExec undoes: spaces and shell characters
  // need quoting, backslashes need both kinds of escape, a tab has a string escape of its own, and
  // percent signs must be doubled. Each round overwrites the entries of the one before.
  for (const std::string exe : {
           "/home/user/My Programs/quarrimo",
           "/home/user/\"quoted\" name/quarrimo",
           "/home/user/it's mine/quarrimo",
           "/home/user/back\\slash\\\\twice/quarrimo",
           "/home/user/$HOME and ${PATH}/quarrimo",
           "/home/user/`date` $(id)/quarrimo",
           "/home/user/100% sure %f %%/quarrimo",
           "/home/user/a;b&c|d<e>f~g*h?i#j(k)l/quarrimo",
           "/home/user/tab\there/quarrimo",
           "/home/user/程序 文件/quarrimo",
       }) {
    SCOPED_TRACE(exe);
    AddContextMenuEntry(exe);
    ExpectBothStart(exe);
    // Without the validator the parse-back check above still runs for every path; its absence is
    // dealt with after the loop.
    if (!validate) continue;
    const CommandRun app = RunCommand("desktop-file-validate " + ShellQuote(open_with_.string()));
    EXPECT_EQ(app.status, 0) << app.output;
    EXPECT_EQ(app.output, "");
    // The validator knows only application entries; it objects to the three
    // KDE extensions a service menu is made of, and must find nothing else.
    const CommandRun menu = RunCommand("desktop-file-validate " + ShellQuote(service_menu_.string()));
    // The exit status is not checked for this entry, since the accepted complaints may themselves
    // make it nonzero. Each output line is judged by its text instead.
    std::istringstream lines(menu.output);
    for (std::string line; std::getline(lines, line);) {
      const bool kde_extension = line.find("\"all/allfiles\"") != std::string::npos ||
                                 line.find("key \"MimeType\" is present in group \"Desktop Entry\", but the type is "
                                           "\"Service\"") != std::string::npos ||
                                 line.find("key \"Actions\" is present in group \"Desktop Entry\", but the type is "
                                           "\"Service\"") != std::string::npos;
      EXPECT_TRUE(kde_extension) << line;
    }
  }
  QUARRIMO_NEED(validate, "desktop-file-validate is not installed (Debian package desktop-file-utils); the entries were parsed back only");
}

// The whole road through a real launcher: GLib reads the entry, splits the
// command and starts the program with the clicked file.
TEST_F(ContextMenuTest, LauncherStartsProgramWithClickedFileAsFirstArgument) {
  QUARRIMO_NEED(HaveProgram("gio"), "gio is not installed (Debian package libglib2.0-bin)");
  // GLib looks the program up before expanding "%%", so this path has no '%'.
  const fs::path bin = data_.path() / "bin \"q\" it's $HOME `x` back\\slash (1)";
  fs::create_directories(bin);
  const fs::path exe = bin / "quarrimo";
  const fs::path out = data_.path() / "arguments.txt";
  // The script prints one line per argument, so an extra or split argument would show as an extra
  // line. It writes to a side file and renames it when complete, so the wait below cannot see the
  // result half written.
  WriteText(exe, "#!/bin/sh\nprintf '%s\\n' \"$@\" > " + ShellQuote(out.string() + ".part") + " && mv " +
                     ShellQuote(out.string() + ".part") + " " + ShellQuote(out.string()) + "\n");
  // The launcher can start the script only if it is executable, and a newly written file is not.
  fs::permissions(exe, fs::perms::owner_all);
  // The clicked file's name holds spaces, quotes and a dollar sign, so it arrives intact only if
  // no shell reads it again on the way.
  const fs::path movie = data_.path() / "my movie \"(1)\" $x.swf";
  WriteText(movie, "FWS");

  AddContextMenuEntry(exe);
  const CommandRun run = RunCommand("gio launch " + ShellQuote(open_with_.string()) + " " + ShellQuote(movie.string()));
  ASSERT_EQ(run.status, 0) << run.output;
  // The launcher may return before the program has finished, so this waits up to 100 times 50 ms,
  // about 5 seconds. If the file never appears, ReadText gives an empty string and the comparison
  // fails.
  for (int i = 0; i < 100 && !fs::exists(out); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(ReadText(out), movie.string() + "\n");
}

TEST_F(ContextMenuTest, AddingTwiceLeavesOneEntryWithTheLatestPath) {
  AddContextMenuEntry("/opt/old/quarrimo");
  AddContextMenuEntry("/opt/new place/quarrimo");
  ExpectBothStart("/opt/new place/quarrimo");
  // Same file names each time, and no temporary files left beside them.
  EXPECT_EQ(FolderEntries(service_menu_.parent_path()), std::vector<fs::path>{"quarrimo.desktop"});
  EXPECT_EQ(FolderEntries(open_with_.parent_path()), std::vector<fs::path>{"quarrimo.desktop"});
}

TEST_F(ContextMenuTest, RemovingWhenAbsentChangesNothing) {
  // An unrelated entry in the same folder, which removal must leave alone.
  const fs::path other = data_.path() / "applications" / "other.desktop";
  fs::create_directories(other.parent_path());
  WriteText(other, "[Desktop Entry]\n");
  EXPECT_NO_THROW(RemoveContextMenuEntry());
  EXPECT_NO_THROW(RemoveContextMenuEntry());
  // Removal must not create the folders that it looks in.
  EXPECT_FALSE(fs::exists(data_.path() / "kio"));
  EXPECT_EQ(FolderEntries(other.parent_path()), std::vector<fs::path>{"other.desktop"});
}

TEST_F(ContextMenuTest, RemovingThenAddingRestoresTheEntry) {
  AddContextMenuEntry("/opt/quarrimo/quarrimo");
  RemoveContextMenuEntry();
  EXPECT_FALSE(fs::exists(service_menu_));
  EXPECT_FALSE(fs::exists(open_with_));
  AddContextMenuEntry("/opt/quarrimo/quarrimo");
  ExpectBothStart("/opt/quarrimo/quarrimo");
}

TEST_F(ContextMenuTest, RelativePathIsMadeAbsolute) {
  AddContextMenuEntry("bin/quarrimo");
  // The relative path is resolved against the current folder, and the program need not exist
  // there.
  ExpectBothStart(fs::current_path() / "bin" / "quarrimo");
}

// The system's words for `error`, as the standard library gives them.
std::string Reason(std::errc error) { return std::make_error_code(error).message(); }

// What the system says when a folder is made at `path`: the reason that a
// failure to write there must carry.
std::string ReasonForFolder(const fs::path& path) {
  std::error_code ec;
  EXPECT_FALSE(fs::create_directory(path, ec)) << path;
  // For a folder that already exists, create_directory returns false with no error. This check
  // catches that case, which would otherwise yield a message that explains nothing.
  EXPECT_TRUE(ec) << path;
  return ec.message();
}

TEST_F(ContextMenuTest, FailuresSayWhatCouldNotBeWrittenAndTheSystemsReason) {
  const fs::path a_file = data_.path() / "a file";
  WriteText(a_file, "not a folder");
  struct Case {
    const char* what;
    std::string exe;
    // Nullopt here means the fixture's temporary folder, not an unset variable; the loop fills it
    // in.
    std::optional<std::string> data_home;
    std::string message;
  };
  const Case cases[] = {
      // /proc takes no new files, not even from root.
      {"folder not writable", "/opt/quarrimo", "/proc/quarrimo-test",
       "Failed to create key /proc/quarrimo-test/kio/servicemenus/quarrimo.desktop: " +
           ReasonForFolder("/proc/quarrimo-test")},
      {"a file where the folder goes", "/opt/quarrimo", a_file.string(),
       "Failed to create key " + (a_file / "kio/servicemenus/quarrimo.desktop").string() + ": " +
           ReasonForFolder(a_file)},
      {"control character", "/opt/bell\a/quarrimo", std::nullopt, "Failed to set data for 'Exec'"},
      {"not UTF-8", "/opt/caf\xE9/quarrimo", std::nullopt, "Failed to set data for 'Exec'"},
      {"overlong UTF-8", "/opt/\xC0\xAF/quarrimo", std::nullopt, "Failed to set data for 'Exec'"},
      {"cut-off UTF-8", "/opt/\xE7\xA8/quarrimo", std::nullopt, "Failed to set data for 'Exec'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Overrides the fixture's value for this round and restores it before the next.
    ScopedEnv env("XDG_DATA_HOME", c.data_home.value_or(data_.path().string()));
    try {
      AddContextMenuEntry(c.exe);
      ADD_FAILURE() << "no error";
    } catch (const ShellError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
  // The cases with a bad path all used the fixture's folder, so its absence here shows that the
  // path was refused before the applications folder was made.
  EXPECT_FALSE(fs::exists(data_.path() / "applications"));
}

TEST_F(ContextMenuTest, DataFolderFallsBackToHomeWhenUnsetEmptyOrRelative) {
  for (const std::optional<std::string>& value : {std::optional<std::string>(), std::optional<std::string>(""),
                                                  std::optional<std::string>("relative/share")}) {
    SCOPED_TRACE(value.value_or("(unset)"));
    // A new home for each round, so files from an earlier round cannot satisfy the checks.
    TempDir home;
    ScopedEnv home_env("HOME", home.path().string());
    ScopedEnv data_env("XDG_DATA_HOME", value);
    AddContextMenuEntry("/opt/quarrimo/quarrimo");
    EXPECT_TRUE(fs::exists(home.path() / ".local/share/applications/quarrimo.desktop"));
    EXPECT_TRUE(fs::exists(home.path() / ".local/share/kio/servicemenus/quarrimo.desktop"));
    // Removal has to arrive at the same fallback folder as adding did, or the file would stay
    // behind.
    RemoveContextMenuEntry();
    EXPECT_FALSE(fs::exists(home.path() / ".local/share/applications/quarrimo.desktop"));
  }
}

// ---------------------------------------------------------------------------
// The settings marker

class SettingsMarkerTest : public ::testing::Test {
 protected:
  // Makes the program's folder but not the program: the tests need just its path, and a listing of
  // the folder then shows only what the marker code left there.
  void SetUp() override { fs::create_directories(exe_.parent_path()); }

  TempDir root_;
  // The config folder is named but not created, so a per-user marker can be written only if the
  // code makes the folders itself.
  ScopedEnv xdg_config_{"XDG_CONFIG_HOME", (root_.path() / "config").string()};
  fs::path exe_ = root_.path() / "app folder" / "quarrimo";
  fs::path beside_exe_ = exe_.parent_path() / "setting.ini";
  fs::path per_user_ = root_.path() / "config" / "quarrimo" / "setting.ini";
};

TEST_F(SettingsMarkerTest, FirstCloseCreatesTheMarkerBesideTheExecutable) {
  EXPECT_EQ(SettingsMarkerPath(exe_), beside_exe_);
  EXPECT_FALSE(SettingsMarkerExists(exe_));  // first run: the window adds the menu entry
  WriteSettingsMarker(exe_);
  EXPECT_EQ(ReadText(beside_exe_), "[setting]\nver=1.0\n");
  EXPECT_TRUE(SettingsMarkerExists(exe_));
  // The writability probe and the atomic write leave nothing else behind.
  EXPECT_EQ(FolderEntries(exe_.parent_path()), std::vector<fs::path>{"setting.ini"});
  fs::remove(beside_exe_);
  EXPECT_FALSE(SettingsMarkerExists(exe_));  // deleting it makes the next start a first run again
}

TEST_F(SettingsMarkerTest, WritingKeepsEverythingElseInTheFile) {
  struct Case {
    const char* what;
    std::string before;
    std::string after;
  };
  // The shared rule: in the first matching section the key's line is rewritten, or added after the
  // last entry if absent; with no such section, one is appended. So "[setting] a=1 [setting]
  // ver=2" gains its key in the first section although the second has one. A rewritten line is
  // replaced whole, so "  VER = 0.5" becomes "ver=1.0" with its line ending kept, while the header
  // stays as typed.
  const Case cases[] = {
      {"empty file", "", "[setting]\nver=1.0\n"},
      {"value replaced, other key kept", "[setting]\nver=0.9\nlast=a.swf\n", "[setting]\nver=1.0\nlast=a.swf\n"},
      {"other section kept, ours appended", "[window]\nleft=10\n", "[window]\nleft=10\n[setting]\nver=1.0\n"},
      {"no final line end", "; kept\n[window]\nleft=10", "; kept\n[window]\nleft=10\n[setting]\nver=1.0\n"},
      {"names match without case or blanks, CRLF kept", "[ Setting ]\r\n  VER = 0.5\r\n[b]\r\nk=v\r\n",
       "[ Setting ]\r\nver=1.0\r\n[b]\r\nk=v\r\n"},
      {"missing key goes after the section's last entry", "[setting]\nx=1\n\n[b]\nk=v\n",
       "[setting]\nx=1\nver=1.0\n\n[b]\nk=v\n"},
      {"comments and odd lines kept", "[setting]\n; ver=old\nnot a key\nver=2\n",
       "[setting]\n; ver=old\nnot a key\nver=1.0\n"},
      {"first of two sections changed", "[setting]\na=1\n[setting]\nver=2\n", "[setting]\na=1\nver=1.0\n[setting]\nver=2\n"},
      {"byte-order mark kept", "\xEF\xBB\xBF[setting]\nver=0\n", "\xEF\xBB\xBF[setting]\nver=1.0\n"},
      {"key of the same name elsewhere untouched", "[other]\nver=9\n", "[other]\nver=9\n[setting]\nver=1.0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteText(beside_exe_, c.before);
    // Existence alone counts: even the empty file, or one without the key, is taken as a marker.
    EXPECT_TRUE(SettingsMarkerExists(exe_));
    WriteSettingsMarker(exe_);
    EXPECT_EQ(ReadText(beside_exe_), c.after);
  }
}

TEST_F(SettingsMarkerTest, RewriteKeepsTheFilesPermissions) {
  WriteText(beside_exe_, "[setting]\nver=0\n");
  // If the rewrite puts a new file in place of the old one, it has to carry this mode over, or the
  // file would get the default one.
  fs::permissions(beside_exe_, fs::perms::owner_read | fs::perms::owner_write);
  WriteSettingsMarker(exe_);
  EXPECT_EQ(fs::status(beside_exe_).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

// Whoever can write the folder beside the program can plant a link in the
// marker's place: it is replaced by a marker of our own, and what it leads to
// is neither written nor read (nor, for a link that leads nowhere, made).
TEST_F(SettingsMarkerTest, ALinkInTheMarkersPlaceIsReplacedNeverFollowed) {
  const fs::path victim = root_.path() / "victim.txt";
  const fs::path nowhere = root_.path() / "nowhere.txt";
  WriteText(victim, "[setting]\nsecret=1\n");
  for (const fs::path& target : {victim, nowhere}) {
    SCOPED_TRACE(target);
    // Clears the marker written in the previous round, because a link cannot be created over an
    // existing file. In the first round there is nothing to remove, which is not an error.
    fs::remove(beside_exe_);
    fs::create_symlink(target, beside_exe_);
    WriteSettingsMarker(exe_);
    EXPECT_FALSE(fs::is_symlink(beside_exe_));
    // The text lacks the secret key, which shows that the contents behind the link were not merged
    // into the new marker.
    EXPECT_EQ(ReadText(beside_exe_), "[setting]\nver=1.0\n");
  }
  EXPECT_EQ(ReadText(victim), "[setting]\nsecret=1\n");
  EXPECT_FALSE(fs::exists(nowhere));
}

TEST_F(SettingsMarkerTest, UnwritableFolderMovesTheMarkerToTheUserConfigFolder) {
  std::vector<fs::path> exes{"/proc/quarrimo"};  // /proc takes no new files, not even from root
  if (geteuid() != 0) {  // permission bits do not stop root, so this case runs only for other users
    fs::permissions(exe_.parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
    exes.push_back(exe_);
  }
  for (const fs::path& exe : exes) {
    SCOPED_TRACE(exe);
    // The per-user path does not depend on which executable asks, so a marker left by one round
    // would make the next look like a later run.
    fs::remove_all(root_.path() / "config");
    EXPECT_EQ(SettingsMarkerPath(exe), per_user_);
    EXPECT_FALSE(SettingsMarkerExists(exe));  // the first-run test looks where the marker would be written
    WriteSettingsMarker(exe);
    EXPECT_EQ(ReadText(per_user_), "[setting]\nver=1.0\n");
    EXPECT_TRUE(SettingsMarkerExists(exe));
    EXPECT_FALSE(fs::exists(exe.parent_path() / "setting.ini"));
  }
}

// A copy where the build installs its programs belongs to the package
// manager: even root, who may write there, keeps the marker per user.
TEST_F(SettingsMarkerTest, AnInstalledCopyKeepsItsMarkerPerUserEvenWhereItCouldWrite) {
  // The second argument is the folder where programs are installed. When it is the executable's
  // own folder the marker goes per user, although this folder is writable; any other folder leaves
  // the marker beside the program.
  EXPECT_EQ(SettingsMarkerPath(exe_, exe_.parent_path()), per_user_);
  EXPECT_EQ(SettingsMarkerPath(exe_, root_.path() / "elsewhere"), beside_exe_);
  EXPECT_EQ(SettingsMarkerPath(exe_, exe_.parent_path() / ".." / "app folder"), per_user_) << "the same folder, named otherwise";
}

TEST_F(SettingsMarkerTest, FailureToWriteNamesTheFileAndTheSystemsReason) {
  {
    // Neither the program's folder nor the config folder can be written, so no place is left, and
    // the message names the per-user file as the last one tried. The block restores the variable
    // before the second half.
    ScopedEnv no_config("XDG_CONFIG_HOME", "/proc/quarrimo-test");
    try {
      WriteSettingsMarker("/proc/quarrimo");
      ADD_FAILURE() << "no error";
    } catch (const ShellError& e) {
      EXPECT_EQ(std::string(e.what()), "Unable to write to /proc/quarrimo-test/quarrimo/setting.ini: " +
                                           ReasonForFolder("/proc/quarrimo-test"));
    }
  }
  // The program's folder itself is still writable, so the path stays beside the executable and the
  // write must fail there instead of moving to the config folder.
  fs::create_directory(beside_exe_);  // something that is not a file stands in the way
  try {
    WriteSettingsMarker(exe_);
    ADD_FAILURE() << "no error";
  } catch (const ShellError& e) {
    EXPECT_EQ(std::string(e.what()), "Unable to write to " + beside_exe_.string() + ": " + Reason(std::errc::is_a_directory));
  }
}

}  // namespace
}  // namespace quarrimo
