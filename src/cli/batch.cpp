#include "cli/batch.h"

#include <exception>
#include <nlohmann/json.hpp>

#include "cli/cli_front_end.h"
#include "extract/catalogue.h"
#include "extract/extractor.h"
#include "extract/messages.h"
#include "platform/file_io.h"
#include "platform/utf8_path.h"

namespace quarrimo {
namespace {

namespace fs = std::filesystem;

std::string WithSuffix(const std::string& name, int n) {
  const auto dot = name.rfind('.');
  const std::string suffix = "-" + std::to_string(n);
  if (dot == std::string::npos || dot == 0) return name + suffix;
  return name.substr(0, dot) + suffix + name.substr(dot);
}

// Each problem with its code for scripts to test, where it happened (null
// when it concerns the whole movie) and the text the user is shown.
nlohmann::json ProblemsJson(const CliFrontEnd& ui) {
  nlohmann::json problems = nlohmann::json::array();
  for (const Problem& p : ui.problems()) {
    nlohmann::json j = {{"code", ProblemCodeName(p.code)}, {"tag", nullptr}, {"offset", nullptr}, {"text", ProblemText(p)}};
    if (p.tag) j["tag"] = *p.tag;
    if (p.offset) j["offset"] = *p.offset;
    problems.push_back(std::move(j));
  }
  return problems;
}

struct MovieReport {
  bool ok = false;
  bool saved_all = true;
};

MovieReport ProcessMovie(const fs::path& movie, const std::optional<fs::path>& dir, const BatchOptions& options,
                         std::ostream& out) {
  Catalogue catalogue;
  CliFrontEnd ui(Utf8FromPath(movie), options.progress);
  SwfExtractor extractor(catalogue, ui, options.limits,
                         options.all_media ? ExtractMode::kAllMedia : ExtractMode::kDefault);
  MovieReport report;
  try {
    report.ok = extractor.ExtractSwf(movie);
  } catch (const std::exception& e) {
    ui.ShowError(e.what());
  }
  ui.EndProgress();

  if (dir) {
    std::error_code ec;
    fs::create_directories(*dir, ec);
    if (ec) {
      ui.ShowError("Cannot create folder \"" + Utf8FromPath(*dir) + "\": " + ec.message());
      report.saved_all = false;
    }
  }

  nlohmann::json items = nlohmann::json::array();
  std::set<std::string> used;
  std::size_t index = 0;
  bool failed_items = false;
  for (const Item& item : catalogue.ResourceItems()) {
    ++index;
    std::optional<fs::path> written;
    std::string note;
    if (!item.Saveable()) {
      note = "not saved: unknown format";
    } else if (dir && report.saved_all) {
      // The items of an embedded movie go into its folder ("5/3a21.JPG").
      const fs::path target = *dir / PathFromUtf8(UniqueName(used, item.line));
      try {
        if (item.line.find('/') != std::string::npos) fs::create_directories(target.parent_path());
        // As pieces: an item that lies in several places of the movie is
        // never joined here. Without --force the name is claimed as the file
        // is created, so a file that appears meanwhile is refused too
        // (FileExistsError).
        if (options.force)
          SaveFileAtomically(target, item.bytes.Pieces());
        else
          SaveNewFileAtomically(target, item.bytes.Pieces());
        written = target;
      } catch (const ProblemError& e) {
        // A picture that cannot be made (damaged data found only now): this
        // item is lost, the others are still saved.
        ui.ReportSaveProblem(e.problem());
        failed_items = true;
      } catch (const std::exception& e) {
        ui.ShowError(e.what());
        report.saved_all = false;
      }
    }
    // A picture made from a decoded one (full mode) is made when saved: a
    // listing alone does not make it only to tell its size.
    const bool size_known = !item.bytes.Deferred();
    const std::size_t size = item.Saveable() && size_known ? item.bytes.Size() : 0;
    const std::string kind(item.Kind());
    if (options.json) {
      nlohmann::json j = {{"index", index}, {"line", item.line}, {"kind", kind}, {"size", nullptr}};
      if (size_known) j["size"] = size;
      if (written) j["file"] = Utf8FromPath(*written);
      items.push_back(std::move(j));
    } else {
      out << item.line << '\t' << (kind.empty() ? "-" : kind) << '\t';
      if (size_known)
        out << size;
      else
        out << '-';
      if (written) out << '\t' << Utf8FromPath(*written);
      if (!note.empty()) out << "\t(" << note << ')';
      out << '\n';
    }
  }

  if (failed_items) report.saved_all = false;
  const char* status = report.ok ? kStatusComplete : kStatusWrong;
  if (options.json) {
    nlohmann::json j = {{"path", Utf8FromPath(movie)},     {"ok", report.ok},          {"status", status},
                        {"items", std::move(items)}, {"messages", ui.messages()}, {"problems", ProblemsJson(ui)}};
    out << j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
  } else {
    out << status << '\n';
  }
  out.flush();
  return report;
}

}  // namespace

std::string UniqueName(std::set<std::string>& used, const std::string& name) {
  std::string candidate = name;
  for (int n = 2; used.count(candidate) != 0; ++n) candidate = WithSuffix(name, n);
  used.insert(candidate);
  return candidate;
}

int RunBatch(const std::vector<fs::path>& movies, const BatchOptions& options, std::ostream& out) {
  int status = 0;
  std::set<std::string> folders;
  for (const fs::path& movie : movies) {
    std::optional<fs::path> dir = options.output_dir;
    if (dir && movies.size() > 1) *dir /= PathFromUtf8(UniqueName(folders, Utf8FromPath(movie.stem())));
    const MovieReport r = ProcessMovie(movie, dir, options, out);
    if (!r.ok || !r.saved_all) status = 1;
  }
  return status;
}

}  // namespace quarrimo
