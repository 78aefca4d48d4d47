// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the drawing tests share: shapes written as a pen draws them (the
// records hold deltas; the tests think in points), an XML reading of the
// SVG documents by expat, which knows nothing of our writer, and their
// pictures as rsvg-convert draws them, read back with libpng; and the
// checkerboards that the corpus tests answer bitmap fills with.

#include <expat.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "needed_tools.h"
#include "render/bitmap_source.h"
#include "swf/shape_records.h"
#include "swf/tag.h"

namespace quarrimo::test {

// ---------------------------------------------------------------------------
// Shapes

// Records in absolute points: Move, the styles, then LineTo / CurveTo.
class ShapeWriter {
 public:
  explicit ShapeWriter(ShapeStyles first = {}) { shape_.styles.push_back(std::move(first)); }

  // A style change record; the fields left out are not in it.
  ShapeWriter& Change(std::optional<Point> move, std::optional<std::uint16_t> fill0,
                      std::optional<std::uint16_t> fill1, std::optional<std::uint16_t> line = std::nullopt) {
    StyleChange c;
    c.move_to = move;
    c.fill_style0 = fill0;
    c.fill_style1 = fill1;
    c.line_style = line;
    if (move) at_ = *move;
    shape_.records.push_back(c);
    return *this;
  }
  ShapeWriter& Move(Point p) { return Change(p, std::nullopt, std::nullopt); }
  // New styles: a new layer, whose indices the record's own refer to.
  ShapeWriter& NewStyles(ShapeStyles styles, std::optional<std::uint16_t> fill0, std::optional<std::uint16_t> fill1,
                         std::optional<std::uint16_t> line = std::nullopt) {
    Change(std::nullopt, fill0, fill1, line);
    std::get<StyleChange>(shape_.records.back()).new_styles = static_cast<std::uint32_t>(shape_.styles.size());
    shape_.styles.push_back(std::move(styles));
    return *this;
  }
  ShapeWriter& LineTo(Point p) {
    shape_.records.push_back(StraightEdge{{p.x - at_.x, p.y - at_.y}});
    at_ = p;
    return *this;
  }
  ShapeWriter& CurveTo(Point control, Point p) {
    shape_.records.push_back(CurvedEdge{{control.x - at_.x, control.y - at_.y}, {p.x - control.x, p.y - control.y}});
    at_ = p;
    return *this;
  }
  // Through the points in turn, back to the first.
  ShapeWriter& Polygon(std::initializer_list<Point> points) {
    Move(*points.begin());
    for (auto it = points.begin() + 1; it != points.end(); ++it) LineTo(*it);
    return LineTo(*points.begin());
  }
  Shape Done() {
    Shape s = shape_;
    s.records.push_back(EndOfShape{});
    return s;
  }

 private:
  Shape shape_;
  Point at_;
};

inline FillStyle SolidFill(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255) {
  FillStyle f;
  f.colour = {r, g, b, a};
  return f;
}

inline LineStyle Line(std::uint16_t width, Colour c) {
  LineStyle l;
  l.width = width;
  l.colour = c;
  return l;
}

// ---------------------------------------------------------------------------
// XML, read by expat

struct XmlElement {
  std::string name;
  std::map<std::string, std::string> attributes;
  std::vector<std::unique_ptr<XmlElement>> children;

  std::string Attr(const std::string& key) const {
    const auto it = attributes.find(key);
    return it == attributes.end() ? std::string() : it->second;
  }
  // Every element below, this one included, in document order.
  void Walk(const std::function<void(const XmlElement&)>& f) const {
    f(*this);
    for (const auto& c : children) c->Walk(f);
  }
};

struct XmlDocument {
  std::unique_ptr<XmlElement> root;
  std::string error;  // expat's words and line, when the text is not well-formed XML
};

inline XmlDocument ParseXml(const std::string& text) {
  XmlDocument doc;
  struct State {
    XmlDocument* doc;
    std::vector<XmlElement*> open;
  } state{&doc, {}};
  const std::unique_ptr<std::remove_pointer_t<XML_Parser>, void (*)(XML_Parser)> parser(XML_ParserCreate("UTF-8"),
                                                                                         XML_ParserFree);
  XML_SetUserData(parser.get(), &state);
  XML_SetElementHandler(
      parser.get(),
      [](void* data, const XML_Char* name, const XML_Char** attributes) {
        auto* s = static_cast<State*>(data);
        auto element = std::make_unique<XmlElement>();
        element->name = name;
        for (const XML_Char** a = attributes; *a != nullptr; a += 2) element->attributes[a[0]] = a[1];
        XmlElement* raw = element.get();
        if (s->open.empty()) {
          s->doc->root = std::move(element);
        } else {
          s->open.back()->children.push_back(std::move(element));
        }
        s->open.push_back(raw);
      },
      [](void* data, const XML_Char*) { static_cast<State*>(data)->open.pop_back(); });
  if (XML_Parse(parser.get(), text.data(), static_cast<int>(text.size()), XML_TRUE) == XML_STATUS_ERROR) {
    doc.error = std::string(XML_ErrorString(XML_GetErrorCode(parser.get()))) + " at line " +
                std::to_string(XML_GetCurrentLineNumber(parser.get()));
  }
  return doc;
}

// What every document of ours must be, read as XML alone: well-formed, an
// <svg> of the SVG namespace whose viewBox is `view_box` (unless that is
// empty), and every url(#id)
// and xlink:href="#id" naming an element it defines.
inline ::testing::AssertionResult WellFormedSvg(const std::string& text, const std::string& view_box) {
  const XmlDocument doc = ParseXml(text);
  if (!doc.error.empty()) return ::testing::AssertionFailure() << "not XML: " << doc.error;
  const XmlElement& svg = *doc.root;
  if (svg.name != "svg" || svg.Attr("xmlns") != "http://www.w3.org/2000/svg" || svg.Attr("version") != "1.1")
    return ::testing::AssertionFailure() << "not an SVG 1.1 document: <" << svg.name << ">";
  if (!view_box.empty() && svg.Attr("viewBox") != view_box)
    return ::testing::AssertionFailure() << "viewBox " << svg.Attr("viewBox") << ", not " << view_box;
  std::set<std::string> ids, wanted;
  svg.Walk([&](const XmlElement& e) {
    if (const std::string id = e.Attr("id"); !id.empty()) ids.insert(id);
    for (const auto& [key, value] : e.attributes) {
      if (value.starts_with("url(#")) wanted.insert(value.substr(5, value.size() - 6));
      if (key == "xlink:href" && value.starts_with("#")) wanted.insert(value.substr(1));
    }
  });
  for (const std::string& id : wanted)
    if (!ids.contains(id)) return ::testing::AssertionFailure() << "#" << id << " is named but not defined";
  return ::testing::AssertionSuccess();
}

// ---------------------------------------------------------------------------
// Pictures, drawn by rsvg-convert

inline const char* RsvgConvert() { return QUARRIMO_RSVG_CONVERT; }
inline bool HaveRsvgConvert() { return std::string(RsvgConvert()).size() > 0; }
#define QUARRIMO_NEED_RSVG() \
  QUARRIMO_NEED(::quarrimo::test::HaveRsvgConvert(), "rsvg-convert is missing (Debian librsvg2-bin)")

struct Rgba {
  int r = 0, g = 0, b = 0, a = 0;
  bool operator==(const Rgba&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Rgba& c) {
  return out << "rgba(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

struct Picture {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgba;  // straight alpha, as PNG holds it
  std::string error;               // what went wrong drawing or reading it
  std::string warnings;            // what rsvg-convert said while drawing it

  Rgba At(std::uint32_t x, std::uint32_t y) const {
    const std::uint8_t* p = &rgba.at((std::size_t{y} * width + x) * 4);
    return {p[0], p[1], p[2], p[3]};
  }
};

inline Picture ReadPng(const std::filesystem::path& file) {
  Picture picture;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, file.c_str())) {
    picture.error = std::string("libpng: ") + image.message;
    return picture;
  }
  image.format = PNG_FORMAT_RGBA;
  picture.width = image.width;
  picture.height = image.height;
  picture.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, picture.rgba.data(), 0, nullptr))
    picture.error = std::string("libpng: ") + image.message;
  png_image_free(&image);
  return picture;
}

// Draws `svg` with rsvg-convert into a PNG beside it in `dir` and reads it
// back; `error` holds rsvg-convert's exit status and words when it fails,
// `warnings` what it wrote when it did not.
inline Picture Render(const std::string& svg, const std::filesystem::path& dir, const std::string& name = "shape") {
  const std::filesystem::path in = dir / (name + ".svg"), out = dir / (name + ".png"), err = dir / (name + ".err");
  std::ofstream(in, std::ios::binary) << svg;
  const std::string command = std::string("'") + RsvgConvert() + "' -f png -o '" + out.string() + "' '" +
                              in.string() + "' 2>'" + err.string() + "'";
  const int status = std::system(command.c_str());
  std::stringstream words;
  if (std::ifstream e(err); e) words << e.rdbuf();
  if (status != 0) {
    Picture failed;
    failed.error = "rsvg-convert exited with " + std::to_string(WEXITSTATUS(status)) + ": " + words.str();
    return failed;
  }
  Picture p = ReadPng(out);
  p.warnings = words.str();
  return p;
}

// Two drawings of one thing compared in premultiplied colour, channel by
// channel over the pixels both have: rasterizers differ along outlines by a
// few levels of coverage, and inside gradients by the rounding of a
// 256-colour table. Within tolerance: a mean difference of at most
// kMeanDifference levels per channel, and at most kFarPixels of the pixels
// off by more than kFar in any channel.
inline constexpr double kMeanDifference = 2.5;
inline constexpr int kFar = 64;
inline constexpr double kFarPixels = 0.02;

struct DrawingDifference {
  double mean = 0;       // levels per channel
  double far_share = 0;  // of the pixels
  std::uint32_t width = 0, height = 0;
  bool Within() const { return mean <= kMeanDifference && far_share <= kFarPixels; }
};

inline DrawingDifference CompareDrawings(const Picture& ours, const Picture& theirs) {
  const auto premultiplied = [](int colour, int alpha) { return (colour * alpha + 127) / 255; };
  DrawingDifference d;
  d.width = std::min(ours.width, theirs.width);
  d.height = std::min(ours.height, theirs.height);
  std::uint64_t sum = 0, far = 0;
  for (std::uint32_t y = 0; y < d.height; ++y)
    for (std::uint32_t x = 0; x < d.width; ++x) {
      const Rgba a = ours.At(x, y), b = theirs.At(x, y);
      const int da[] = {premultiplied(a.r, a.a) - premultiplied(b.r, b.a),
                        premultiplied(a.g, a.a) - premultiplied(b.g, b.a),
                        premultiplied(a.b, a.a) - premultiplied(b.b, b.a), a.a - b.a};
      int most = 0;
      for (const int v : da) {
        sum += static_cast<std::uint64_t>(std::abs(v));
        most = std::max(most, std::abs(v));
      }
      if (most > kFar) ++far;
    }
  const double pixels = std::max(1.0, static_cast<double>(d.width) * d.height);
  d.mean = static_cast<double>(sum) / (4 * pixels);
  d.far_share = static_cast<double>(far) / pixels;
  return d;
}

inline const char* Chromium() { return QUARRIMO_CHROMIUM; }
inline bool HaveChromium() { return std::string(Chromium()).size() > 0; }
#define QUARRIMO_NEED_CHROMIUM() \
  QUARRIMO_NEED(::quarrimo::test::HaveChromium(), "chromium is missing (Debian chromium)")

// Draws `svg` with headless Chromium at one device pixel per CSS pixel over
// a transparent background, with a profile of its own in `dir`, and keeps
// the `width` × `height` pixels at its top left; `error` as for Render.
// The window is larger than that: headless Chromium's page is shorter than
// its window by what the window's frame would take.
inline constexpr std::uint32_t kChromiumMargin = 400;
inline Picture RenderInChromium(const std::string& svg, std::uint32_t width, std::uint32_t height,
                                const std::filesystem::path& dir, const std::string& name = "chromium") {
  const std::filesystem::path in = dir / (name + ".svg"), out = dir / (name + ".png"), log = dir / (name + ".log");
  std::ofstream(in, std::ios::binary) << svg;
  std::filesystem::remove(out);
  const std::string command =
      std::string("'") + Chromium() +
      "' --headless=new --no-sandbox --disable-gpu --hide-scrollbars --no-first-run --force-device-scale-factor=1"
      " --default-background-color=00000000 --user-data-dir='" + (dir / (name + "-profile")).string() +
      "' --window-size=" + std::to_string(width + kChromiumMargin) + "," + std::to_string(height + kChromiumMargin) +
      " --screenshot='" + out.string() + "' 'file://" + in.string() + "' >'" + log.string() + "' 2>&1";
  const int status = std::system(command.c_str());
  if (status != 0 || !std::filesystem::exists(out)) {
    std::stringstream words;
    if (std::ifstream l(log); l) words << l.rdbuf();
    Picture failed;
    failed.error = "chromium exited with " + std::to_string(WEXITSTATUS(status)) + ": " + words.str();
    return failed;
  }
  const Picture whole = ReadPng(out);
  if (!whole.error.empty()) return whole;
  if (whole.width < width || whole.height < height) {
    Picture failed;
    failed.error = "chromium's picture is " + std::to_string(whole.width) + " x " + std::to_string(whole.height);
    return failed;
  }
  Picture p;
  p.width = width;
  p.height = height;
  for (std::uint32_t y = 0; y < height; ++y) {
    const auto row = whole.rgba.begin() + static_cast<std::ptrdiff_t>((std::size_t{y} * whole.width) * 4);
    p.rgba.insert(p.rgba.end(), row, row + static_cast<std::ptrdiff_t>(std::size_t{width} * 4));
  }
  return p;
}

// The colours agree channel by channel within `tolerance`.
inline ::testing::AssertionResult Near(const Rgba& got, const Rgba& want, int tolerance) {
  const auto close = [&](int a, int b) { return a - b <= tolerance && b - a <= tolerance; };
  if (close(got.r, want.r) && close(got.g, want.g) && close(got.b, want.b) && close(got.a, want.a))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << got << ", not " << want << " (within " << tolerance << ")";
}

// Bitmaps the corpus tests answer fills with: a 16 × 16 checkerboard of
// opaque red and blue for every id in `ids` (decoding is the extractor's).
class Checkerboards : public BitmapSource {
 public:
  Checkerboards() {
    board_.width = board_.height = 16;
    for (std::uint32_t y = 0; y < 16; ++y)
      for (std::uint32_t x = 0; x < 16; ++x) {
        const std::uint8_t v = ((x ^ y) & 1) ? 255 : 0;
        board_.rgba.insert(board_.rgba.end(), {v, 0, static_cast<std::uint8_t>(255 - v), 255});
      }
  }
  const Bitmap* Find(std::uint16_t id) override { return ids.contains(id) ? &board_ : nullptr; }
  std::set<std::uint16_t> ids;

 private:
  Bitmap board_;
};

// Whether `code` is a tag that defines a bitmap.
inline bool DefinesBitmap(std::uint16_t code) {
  for (const TagCode c : {TagCode::kDefineBits, TagCode::kDefineBitsJpeg2, TagCode::kDefineBitsJpeg3,
                          TagCode::kDefineBitsJpeg4, TagCode::kDefineBitsLossless, TagCode::kDefineBitsLossless2})
    if (code == Code(c)) return true;
  return false;
}

}  // namespace quarrimo::test
