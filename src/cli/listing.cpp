// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/listing.h"

#include <utility>

#include "extract/messages.h"
#include "platform/utf8_path.h"
#include "swf/tag.h"

namespace quarrimo {
namespace {

// Sound-stream items come from a head or block tag, which defines no
// character: their origin's character is a placeholder.
bool DefinesCharacter(std::uint16_t tag) {
  return tag != Code(TagCode::kSoundStreamHead) && tag != Code(TagCode::kSoundStreamHead2) &&
         tag != Code(TagCode::kSoundStreamBlock) && tag != Code(TagCode::kShowFrame);
}

// A path under `key`, and, when it is not valid UTF-8 (which JSON cannot
// carry), its bytes escaped under `key` + "_bytes", so that it names the file.
void PutPath(nlohmann::json& j, const std::string& key, const std::string& utf8) {
  j[key] = utf8;
  if (const std::optional<std::string> bytes = EscapedIfNotUtf8(utf8)) j[key + "_bytes"] = *bytes;
}

// An unset value leaves no key at all, while a set zero is still written.
template <class T>
void PutIfSet(nlohmann::json& j, const char* key, const std::optional<T>& value) {
  if (value) j[key] = *value;
}

void PutFacts(nlohmann::json& j, const ItemFacts& facts) {
  PutIfSet(j, "width", facts.width);
  PutIfSet(j, "height", facts.height);
  PutIfSet(j, "format", facts.format);
  PutIfSet(j, "rate", facts.rate);
  PutIfSet(j, "channels", facts.channels);
  PutIfSet(j, "samples", facts.samples);
  PutIfSet(j, "codec", facts.codec);
  PutIfSet(j, "frames", facts.frames);
  PutIfSet(j, "frame_rate", facts.frame_rate);
  PutIfSet(j, "glyphs", facts.glyphs);
  PutIfSet(j, "name", facts.name);
  PutIfSet(j, "text", facts.text);
  PutIfSet(j, "states", facts.states);
}

// Each problem with its code for scripts to test, where it happened (null
// when it concerns the whole movie), the file for a problem of saving, the
// code and number of the problems a fold stands for, and the text the user
// is shown.
nlohmann::json ProblemsJson(const CliFrontEnd& ui) {
  nlohmann::json problems = nlohmann::json::array();
  for (const Problem& p : ui.problems()) {
    nlohmann::json j = {
        {"code", ProblemCodeName(p.code)}, {"tag", nullptr}, {"offset", nullptr}, {"text", ProblemText(p, Reasons::kShown)}};
    if (p.tag) j["tag"] = *p.tag;
    if (p.offset) j["offset"] = *p.offset;
    if (!p.file.empty()) PutPath(j, "file", p.file);
    if (p.folded) {
      j["folded"] = ProblemCodeName(*p.folded);
      j["count"] = p.figures.count;
    }
    problems.push_back(std::move(j));
  }
  return problems;
}

// Pixels of a length in twips: a whole number when it is one.
nlohmann::json Pixels(std::int64_t twips) {
  if (twips % 20 == 0) return twips / 20;
  return static_cast<double>(twips) / 20.0;
}

std::string_view CompressionName(SwfCompression compression) {
  switch (compression) {
    case SwfCompression::kZlib: return "zlib";
    case SwfCompression::kLzma: return "lzma";
    case SwfCompression::kNone: break;
  }
  return "none";
}

}  // namespace

nlohmann::json MovieHeaderJson(const MovieHeader& header) {
  return {{"version", header.version},
          {"compression", CompressionName(header.compression)},
          {"width", Pixels(header.stage.Width())},
          {"height", Pixels(header.stage.Height())},
          {"frame_rate", header.FrameRate()},
          {"frames", header.frame_count}};
}

std::string ItemText(const ListedItem& listed) {
  const std::string_view kind = listed.item.Kind();
  std::string text = listed.item.line;
  text += '\t';
  text += kind.empty() ? "-" : kind;
  text += '\t';
  text += listed.size ? std::to_string(*listed.size) : "-";
  if (listed.file) text += '\t' + ShownPath(*listed.file);
  if (!listed.note.empty()) text += "\t(" + listed.note + ')';
  return text + '\n';
}

nlohmann::json ItemJson(const ListedItem& listed) {
  const Item& item = listed.item;
  nlohmann::json j = {{"index", listed.index}, {"line", item.line}, {"kind", std::string(item.Kind())}, {"size", nullptr}};
  if (listed.size) j["size"] = *listed.size;
  if (listed.file) PutPath(j, "file", Utf8FromPath(*listed.file));
  j["tag"] = item.origin.tag;
  if (DefinesCharacter(item.origin.tag)) j["id"] = item.origin.character;
  PutFacts(j, item.facts);
  return j;
}

std::string MovieJsonLine(const std::filesystem::path& path, bool ok, const std::optional<MovieHeader>& header,
                          nlohmann::json items, const CliFrontEnd& ui) {
  nlohmann::json j = {{"path", Utf8FromPath(path)},
                      {"ok", ok},
                      {"status", ok ? kStatusComplete : kStatusWrong},
                      {"movie", header ? MovieHeaderJson(*header) : nlohmann::json(nullptr)},
                      {"items", std::move(items)},
                      {"messages", ui.messages()},
                      {"problems", ProblemsJson(ui)}};
  if (const std::optional<std::string> bytes = EscapedIfNotUtf8(j["path"].get_ref<const std::string&>()))
    j["path_bytes"] = *bytes;
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + '\n';
}

}  // namespace quarrimo
