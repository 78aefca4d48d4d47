// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/movie_scan.h"

#include <algorithm>
#include <map>
#include <set>
#include <system_error>

#include "extract/item_files.h"
#include "platform/folder_entries.h"
#include "platform/utf8_path.h"

namespace quarrimo {
namespace {

namespace fs = std::filesystem;

struct Entry {
  fs::path name;
  bool folder = false;
  bool link = false;
};

// Walks one folder argument depth-first, collecting its movies relative to
// it. Links are followed, but each folder is walked once however many paths
// lead to it (links that fan out would make the walk exponential): a folder
// met again, by its device and number, is reported and passed over, as a
// link back to a folder the walk is inside is. The -o folder is passed over
// in silence, and so are the movies that a folder's record of saved movies
// names: what extracting into a folder saved there is never read from it.
class FolderWalk {
 public:
  FolderWalk(std::vector<fs::path>& movies, std::vector<std::string>& problems, const Limits& limits,
             std::optional<FileIdentity> output)
      : movies_(movies), problems_(problems), limits_(limits), output_(output) {}

  void Run(const fs::path& folder) {
    std::error_code ec;
    const fs::path canonical = fs::canonical(folder, ec);
    if (ec) return Report(folder, "cannot read this folder (" + ec.message() + ")");
    top_ = folder;
    inside_.push_back(canonical);
    FirstVisit(folder);
    Walk(folder, fs::path());
  }

 private:
  void Report(const fs::path& path, const std::string& what) { problems_.push_back(ShownPath(path) + ": " + what); }

  // Records `folder` as walked; the path it was first walked by when it was
  // walked before.
  std::optional<fs::path> FirstVisit(const fs::path& folder) {
    const std::optional<FileIdentity> id = IdentityOf(folder);
    if (!id) return std::nullopt;
    const auto [it, first] = walked_.try_emplace(*id, folder);
    if (first) return std::nullopt;
    return it->second;
  }

  std::vector<Entry> Entries(const fs::path& folder) {
    std::vector<Entry> entries;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
      std::error_code type_ec;
      // A link that leads nowhere is no folder; named as a movie, it is
      // opened and said to be unreadable, with the system's reason.
      const bool folder_entry = it->is_directory(type_ec);
      fs::path name = it->path().filename();
      if (folder_entry || HasMovieExtension(name)) entries.push_back({std::move(name), folder_entry, it->is_symlink(type_ec)});
    }
    if (ec) Report(folder, "cannot read this folder (" + ec.message() + ")");
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.name.native() < b.name.native(); });
    return entries;
  }

  // Whether a folder on the way down recorded the movie `relative` as saved.
  bool Saved(const fs::path& relative) const {
    for (const auto& [base, saved] : records_)
      if (saved.count(relative.lexically_relative(base)) != 0) return true;
    return false;
  }

  void Walk(const fs::path& folder, const fs::path& relative) {
    std::set<fs::path> saved = SavedMovies(folder, limits_.saved_movies_record_bytes);
    const bool recorded = !saved.empty();
    if (recorded) records_.emplace_back(relative, std::move(saved));
    WalkEntries(folder, relative);
    if (recorded) records_.pop_back();
  }

  void WalkEntries(const fs::path& folder, const fs::path& relative) {
    for (const Entry& e : Entries(folder)) {
      if (full_) return;
      if (!e.folder) {
        if (Saved(relative / e.name)) continue;
        if (movies_.size() >= limits_.movies_per_argument) {
          Report(top_, "more than " + std::to_string(limits_.movies_per_argument) +
                           " movies; the search stopped there, the movies found before are read");
          full_ = true;
          return;
        }
        movies_.push_back(relative / e.name);
        continue;
      }
      const fs::path path = folder / e.name;
      fs::path canonical = inside_.back() / e.name;
      if (e.link) {
        std::error_code ec;
        canonical = fs::canonical(path, ec);
        if (ec) {
          Report(path, "cannot follow this link (" + ec.message() + ")");
          continue;
        }
        if (std::find(inside_.begin(), inside_.end(), canonical) != inside_.end()) {
          Report(path, "link back to \"" + ShownPath(canonical) + "\", a folder it is in; not followed");
          continue;
        }
      }
      if (output_ && IdentityOf(path) == output_) continue;
      if (const std::optional<fs::path> first = FirstVisit(path)) {
        Report(path, "the same folder as \"" + ShownPath(*first) + "\", searched already; not searched again");
        continue;
      }
      inside_.push_back(std::move(canonical));
      Walk(path, relative / e.name);
      inside_.pop_back();
    }
  }

  std::vector<fs::path>& movies_;
  std::vector<std::string>& problems_;
  const Limits& limits_;
  std::optional<FileIdentity> output_;
  fs::path top_;
  std::vector<fs::path> inside_;
  std::map<FileIdentity, fs::path> walked_;  // each folder walked, by the path it was first walked by
  std::vector<std::pair<fs::path, std::set<fs::path>>> records_;  // the saved movies' records on the way down
  bool full_ = false;
};

// The name of a folder argument's subfolder under -o: its own name, also
// for "archive/" or ".".
std::string FolderName(const fs::path& folder) {
  fs::path name = folder.lexically_normal().filename();
  if (name.empty() || name == "." || name == "..") {
    std::error_code ec;
    name = fs::weakly_canonical(folder, ec).filename();
  }
  return name.empty() ? "root" : SafeName(Utf8FromPath(name));
}

// Each movie's folder under `base`: its folders mirrored, then a subfolder
// named after the movie. A subfolder that holds movies keeps its own name
// (made safe, and unique beside the others of its folder where that changed
// it); a movie's folder takes its name beside those.
void MirrorOutputs(const fs::path& folder, const std::vector<fs::path>& found, const fs::path& base,
                   std::vector<MovieInput>& movies) {
  std::map<fs::path, std::set<std::string>> taken;  // names used in each folder under `base`
  std::map<fs::path, fs::path> mirrored;           // each subfolder's place under `base`
  mirrored[fs::path()] = fs::path();
  const auto mirror = [&](const fs::path& sub, const auto& self) -> const fs::path& {
    if (const auto it = mirrored.find(sub); it != mirrored.end()) return it->second;
    const fs::path& parent = self(sub.parent_path(), self);
    fs::path place = parent / PathFromUtf8(UniqueName(taken[sub.parent_path()], SafeName(Utf8FromPath(sub.filename()))));
    return mirrored.emplace(sub, std::move(place)).first->second;
  };
  for (const fs::path& movie : found) mirror(movie.parent_path(), mirror);
  for (const fs::path& movie : found) {
    const fs::path parent = movie.parent_path();
    movies.push_back({folder / movie, base / mirrored[parent] /
                                          PathFromUtf8(UniqueName(taken[parent], SafeName(Utf8FromPath(movie.stem()))))});
  }
}

}  // namespace

bool HasMovieExtension(const fs::path& name) {
  const std::string text = Utf8FromPath(name.filename());
  constexpr std::string_view kExtension = ".swf";
  if (text.size() < kExtension.size()) return false;
  return std::equal(kExtension.begin(), kExtension.end(), text.end() - static_cast<std::ptrdiff_t>(kExtension.size()),
                    [](char a, char b) { return a == (b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b); });
}

ScannedMovies ScanMovies(const std::vector<fs::path>& arguments, const Limits& limits,
                         const std::optional<fs::path>& output_dir) {
  ScannedMovies scanned;
  const std::optional<FileIdentity> output = output_dir ? IdentityOf(*output_dir) : std::nullopt;
  const bool several = arguments.size() > 1;
  std::set<std::string> top;  // under -o, one name per argument when there are several
  for (const fs::path& argument : arguments) {
    std::error_code ec;
    if (!fs::is_directory(argument, ec)) {
      scanned.movies.push_back({argument, several ? PathFromUtf8(UniqueName(top, SafeName(Utf8FromPath(argument.stem())))) : fs::path()});
      continue;
    }
    scanned.any_folder = true;
    std::vector<fs::path> found;
    FolderWalk(found, scanned.problems, limits, output).Run(argument);
    MirrorOutputs(argument, found, several ? PathFromUtf8(UniqueName(top, FolderName(argument))) : fs::path(),
                  scanned.movies);
  }
  return scanned;
}

}  // namespace quarrimo
