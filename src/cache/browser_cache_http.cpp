// SPDX-License-Identifier: GPL-3.0-or-later
#include "cache/browser_cache_http.h"

#include <algorithm>
#include <charconv>

#include "codec/inflate.h"
#include "codec/sniff.h"

namespace quarrimo {
namespace {

// Turns the raw text and bytes of a stored HTTP response into values the cache walk can use.
// ParseResponseHead cuts the head into lines, reading the first non-empty one as the status and
// handing the rest to TakeHeader. The content_encoding gathered there, already in lower case, is
// what DecodeBody splits and undoes through DecodeOne and Inflate. The other functions judge URLs,
// names, body bytes and folders. Nothing here keeps state between calls, and bad input gives an
// empty, zero, false or nullopt result.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string ToLower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), Lower);
  return out;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool IsLineEnd(char c) { return c == '\0' || c == '\r' || c == '\n'; }

// "HTTP/1.1 200 OK" -> 200; 0 when the line is no status line.
int StatusOf(std::string_view line) {
  if (line.substr(0, 5) != "HTTP/") return 0;
  const std::size_t space = line.find(' ');
  if (space == std::string_view::npos) return 0;
  // For "HTTP/1.1 200 OK" the space is at 8, so this takes "200". A shorter code such as "20"
  // fails the size test below and gives 0.
  const std::string_view code = line.substr(space + 1, 3);
  int status = 0;
  const auto [end, ec] = std::from_chars(code.data(), code.data() + code.size(), status);
  return (ec == std::errc() && end == code.data() + code.size() && code.size() == 3) ? status : 0;
}

void TakeHeader(std::string_view line, ResponseHead& head) {
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return;
  const std::string name = ToLower(Trim(line.substr(0, colon)));
  const std::string_view value = Trim(line.substr(colon + 1));
  if (name == "content-encoding") {
    // A repeated header extends the list, so "gzip" on a second line after "deflate" gives
    // "deflate, gzip", the same as one line naming both.
    if (!head.content_encoding.empty()) head.content_encoding += ", ";
    head.content_encoding += ToLower(value);
  } else if (name == "content-length") {
    std::uint64_t n = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    // The number must fill the whole value. "12, 12" or a number too big for 64 bits leaves the
    // field as it was.
    if (ec == std::errc() && end == value.data() + value.size()) head.content_length = n;
  }
}

// The whole stream inflated, or nothing when it is damaged, cut short or
// would pass `max_output`.
std::optional<std::vector<std::uint8_t>> Inflate(const std::vector<std::uint8_t>& in, DeflateFraming framing,
                                                 std::size_t max_output) {
  std::vector<std::uint8_t> out;
  // Output starts empty on each call and is dropped on failure, so a failed zlib attempt leaves
  // nothing behind for the raw one.
  if (InflateAppend(in, max_output, out, framing).status != InflateResult::Status::StreamEnd) return std::nullopt;
  return out;
}

std::optional<std::vector<std::uint8_t>> DecodeOne(std::vector<std::uint8_t> in, std::string_view coding,
                                                   std::size_t max_output) {
  // The comparisons are case-sensitive and rely on TakeHeader having lowered the list.
  if (coding.empty() || coding == "identity") {
    if (in.size() > max_output) return std::nullopt;
    return in;
  }
  if (coding == "gzip" || coding == "x-gzip") return Inflate(in, DeflateFraming::kGzip, max_output);
  if (coding == "deflate") {
    // Servers disagree on "deflate": most send a zlib stream, some a raw one.
    if (auto out = Inflate(in, DeflateFraming::kZlib, max_output)) return out;
    return Inflate(in, DeflateFraming::kRaw, max_output);
  }
  return std::nullopt;  // br, zstd, compress...: we have no decoder for them
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string PercentDecode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    // A "%" without two hex digits after it is kept as it stands, so "100%" comes out unchanged.
    if (s[i] == '%' && i + 2 < s.size()) {
      const int hi = HexValue(s[i + 1]), lo = HexValue(s[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

}  // namespace

ResponseHead ParseResponseHead(std::string_view text) {
  ResponseHead head;
  bool first = true;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = pos;
    while (end < text.size() && !IsLineEnd(text[end])) ++end;
    const std::string_view line = text.substr(pos, end - pos);
    // CR LF leaves an empty line between its two characters, and a doubled NUL does the same.
    // Skipping empties lets one loop serve every line ending.
    if (!line.empty()) {
      if (first) head.status = StatusOf(line);
      else TakeHeader(line, head);
      first = false;
    }
    pos = end + 1;
  }
  return head;
}

std::optional<std::vector<std::uint8_t>> DecodeBody(std::vector<std::uint8_t> stored,
                                                    std::string_view content_encoding, std::size_t max_output) {
  // Codings are listed in the order they were applied; undo them from the last.
  std::vector<std::string_view> codings;
  std::size_t pos = 0;
  // The views in `codings` point into content_encoding. An empty list passes once through the
  // loop, adds nothing, and the body stays as stored.
  while (pos <= content_encoding.size()) {
    std::size_t comma = content_encoding.find(',', pos);
    if (comma == std::string_view::npos) comma = content_encoding.size();
    const std::string_view coding = Trim(content_encoding.substr(pos, comma - pos));
    if (!coding.empty()) codings.push_back(coding);
    pos = comma + 1;
  }
  std::optional<std::vector<std::uint8_t>> body = std::move(stored);
  // "deflate, gzip" is undone as gzip, then deflate. `max_output` bounds each stage, not just the
  // last, and the first failure ends the loop with nullopt.
  for (auto it = codings.rbegin(); it != codings.rend() && body; ++it) body = DecodeOne(std::move(*body), *it, max_output);
  // With no codings listed DecodeOne never runs, so the limit has to be checked here as well.
  if (body && body->size() > max_output) return std::nullopt;
  return body;
}

std::string LastPathSegment(std::string_view url) {
  // Fragment and query go first, since either may hold a "/" that would mislead the search for the
  // last segment.
  url = url.substr(0, url.find('#'));
  url = url.substr(0, url.find('?'));
  const std::size_t scheme = url.find("://");
  if (scheme != std::string_view::npos) {
    const std::size_t path = url.find('/', scheme + 3);
    if (path == std::string_view::npos) return {};
    url = url.substr(path);
  }
  const std::size_t slash = url.rfind('/');
  return PercentDecode(slash == std::string_view::npos ? url : url.substr(slash + 1));
}

bool NamesSwfFile(std::string_view name) {
  // The size test comes first because the unsigned subtraction would wrap for names under four
  // characters.
  return name.size() >= 4 && ToLower(name.substr(name.size() - 4)) == ".swf";
}

bool LooksLikeSwf(std::span<const std::uint8_t> body) {
  constexpr std::size_t kHeaderSize = 8;  // signature, version and FileLength at least
  return body.size() >= kHeaderSize && SwfSignature(body).has_value();
}

bool IsHexName(std::string_view name, bool lower_case_only) {
  const auto hex = [lower_case_only](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (!lower_case_only && c >= 'A' && c <= 'F');
  };
  // all_of is true for an empty range, hence the separate test.
  return !name.empty() && std::all_of(name.begin(), name.end(), hex);
}

std::vector<std::filesystem::path> ExistingFolders(const std::filesystem::path& root,
                                                   std::initializer_list<std::filesystem::path> at_root,
                                                   std::initializer_list<std::filesystem::path> in_profiles) {
  std::vector<std::filesystem::path> candidates;
  // An empty `sub` stands for the root itself.
  for (const auto& sub : at_root) candidates.push_back(sub.empty() ? root : root / sub);
  std::error_code ec;
  // A root that can't be listed ends the loop through `ec`, but candidates gathered so far are
  // still tested below.
  for (std::filesystem::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
    for (const auto& sub : in_profiles) candidates.push_back(it->path() / sub);
  std::vector<std::filesystem::path> folders;
  for (const auto& c : candidates)
    if (std::filesystem::is_directory(c, ec)) folders.push_back(c);
  return folders;
}

}  // namespace quarrimo
