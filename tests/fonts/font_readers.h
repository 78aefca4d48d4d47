// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The independent readers the font tests hold our TrueType files against:
// FreeType, which loads, maps and renders them, and fontTools, which parses
// every table (check_sfnt.py), and beside them a plain even-odd scanline
// fill of the outlines we meant, to compare FreeType's renderings with.

#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "needed_tools.h"
#include "platform/bytes.h"
#include "render/shape_paths.h"
#include "render/truetype_writer.h"

namespace quarrimo::test {

// ---------------------------------------------------------------------------
// FreeType

class FreeTypeFont {
 public:
  explicit FreeTypeFont(Bytes file) : file_(std::move(file)) {
    if (FT_Init_FreeType(&library_) != 0) throw std::runtime_error("FreeType does not start");
    error_ = FT_New_Memory_Face(library_, file_.data(), static_cast<FT_Long>(file_.size()), 0, &face_);
    if (error_ != 0) face_ = nullptr;
  }
  ~FreeTypeFont() {
    if (face_) FT_Done_Face(face_);
    FT_Done_FreeType(library_);
  }
  FreeTypeFont(const FreeTypeFont&) = delete;
  FreeTypeFont& operator=(const FreeTypeFont&) = delete;

  FT_Error error() const { return error_; }
  FT_Face face() const { return face_; }

 private:
  Bytes file_;  // FreeType reads from it as long as the face lives
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
  FT_Error error_ = 0;
};

// A glyph's coverage, 0 to 1, row by row from the top; pixel (column, row)
// spans x from left + column to left + column + 1 and y from top - row - 1
// to top - row, in pixels with y up and the pen's origin at 0.
struct Coverage {
  int left = 0, top = 0, width = 0, height = 0;
  std::vector<double> values;
  double At(int x, int y) const {  // by pixel position (x from the origin, y the row's top edge)
    const int column = x - left, row = top - y;
    if (column < 0 || row < 0 || column >= width || row >= height) return 0;
    return values[static_cast<std::size_t>(row * width + column)];
  }
};

// FreeType's anti-aliased rendering, unhinted, at `ppem` pixels per em.
inline Coverage FreeTypeCoverage(FT_Face face, unsigned glyph, unsigned ppem) {
  Coverage c;
  if (FT_Set_Pixel_Sizes(face, 0, ppem) != 0) throw std::runtime_error("FreeType cannot take the size");
  if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP | FT_LOAD_NO_AUTOHINT) != 0)
    throw std::runtime_error("FreeType cannot load glyph " + std::to_string(glyph));
  if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0)
    throw std::runtime_error("FreeType cannot render glyph " + std::to_string(glyph));
  const FT_Bitmap& b = face->glyph->bitmap;
  c.left = face->glyph->bitmap_left;
  c.top = face->glyph->bitmap_top;
  c.width = static_cast<int>(b.width);
  c.height = static_cast<int>(b.rows);
  for (unsigned row = 0; row < b.rows; ++row)
    for (unsigned column = 0; column < b.width; ++column)
      c.values.push_back(b.buffer[row * static_cast<unsigned>(b.pitch) + column] / 255.0);
  return c;
}

// ---------------------------------------------------------------------------
// The outlines we meant, filled even-odd as SWF fills a glyph: each pixel
// row cut into 16 lines across, each line's spans between crossings summed
// exactly along x. Curves are cut into 64 chords. Open contours are closed
// by a line, as a filler closes them, unless they are pieces of a glyph's
// edges (`close` false), which close among themselves.

inline Coverage EvenOddCoverage(const std::vector<Contour>& contours, double pixels_per_unit, int left, int top,
                                int width, int height, bool close = true) {
  struct Line {
    double x0, y0, x1, y1;
  };
  std::vector<Line> lines;
  for (const Contour& c : contours) {
    double x = c.start.x, y = c.start.y;
    const auto to = [&](double nx, double ny) {
      lines.push_back({x * pixels_per_unit, y * pixels_per_unit, nx * pixels_per_unit, ny * pixels_per_unit});
      x = nx, y = ny;
    };
    for (const PathSegment& s : c.segments) {
      if (s.control) {
        const double fx = x, fy = y;
        for (int i = 1; i <= 64; ++i) {
          const double t = i / 64.0, u = 1 - t;
          to(u * u * fx + 2 * u * t * s.control->x + t * t * s.to.x,
             u * u * fy + 2 * u * t * s.control->y + t * t * s.to.y);
        }
      } else {
        to(s.to.x, s.to.y);
      }
    }
    if (close) to(c.start.x, c.start.y);
  }
  Coverage out{left, top, width, height, std::vector<double>(static_cast<std::size_t>(width * height), 0.0)};
  constexpr int kSubrows = 16;
  std::vector<double> crossings;
  for (int row = 0; row < height; ++row) {
    for (int k = 0; k < kSubrows; ++k) {
      const double y = top - row - (k + 0.5) / kSubrows;
      crossings.clear();
      for (const Line& l : lines)
        if ((l.y0 > y) != (l.y1 > y)) crossings.push_back(l.x0 + (y - l.y0) * (l.x1 - l.x0) / (l.y1 - l.y0));
      std::sort(crossings.begin(), crossings.end());
      for (std::size_t i = 0; i + 1 < crossings.size(); i += 2) {
        const double a = crossings[i] - left, b = crossings[i + 1] - left;
        for (int column = std::max(0, static_cast<int>(std::floor(a)));
             column < std::min(width, static_cast<int>(std::ceil(b))); ++column) {
          const double covered = std::min<double>(b, column + 1) - std::max<double>(a, column);
          out.values[static_cast<std::size_t>(row * width + column)] += covered / kSubrows;
        }
      }
    }
  }
  return out;
}

// How far FreeType's rendering and the even-odd fill may differ. Edges
// differ by how each filler samples a pixel (a sixteenth of a pixel row
// here, FreeType's exact areas there; straight edges agree within 0.006)
// and by how each cuts curves into chords: FreeType's chords stray up to a
// quarter of a pixel from the curve (0.105 seen, in the corpus's fonts).
// The mean is over the pixels either covers, so thin strokes, nearly all
// edge, have the largest (0.0103 seen, a monospaced font at 128 pixels per
// em). A contour turned the wrong way fills or empties whole pixels.
inline constexpr double kLargestDifference = 0.25;
inline constexpr double kMeanDifference = 0.02;

// The largest difference of the two over a box holding both, and their
// mean difference over the pixels either covers.
struct CoverageDifference {
  double largest = 0, mean = 0;
  double covered = 0;  // the reference's summed coverage
};

inline CoverageDifference Compare(const Coverage& ours, const std::vector<Contour>& meant, double pixels_per_unit,
                                  bool close = true) {
  int x_min = ours.left, x_max = ours.left + ours.width, y_max = ours.top, y_min = ours.top - ours.height;
  for (const Contour& c : meant) {
    const auto see = [&](Point p) {
      x_min = std::min(x_min, static_cast<int>(std::floor(p.x * pixels_per_unit)) - 1);
      x_max = std::max(x_max, static_cast<int>(std::ceil(p.x * pixels_per_unit)) + 1);
      y_min = std::min(y_min, static_cast<int>(std::floor(p.y * pixels_per_unit)) - 1);
      y_max = std::max(y_max, static_cast<int>(std::ceil(p.y * pixels_per_unit)) + 1);
    };
    see(c.start);
    for (const PathSegment& s : c.segments) {
      see(s.to);
      if (s.control) see(*s.control);
    }
  }
  const Coverage reference =
      EvenOddCoverage(meant, pixels_per_unit, x_min, y_max, x_max - x_min, y_max - y_min, close);
  CoverageDifference d;
  double sum = 0;
  int pixels = 0;
  for (int y = y_max; y > y_min; --y) {
    for (int x = x_min; x < x_max; ++x) {
      const double a = ours.At(x, y), b = reference.At(x, y);
      d.largest = std::max(d.largest, std::abs(a - b));
      d.covered += b;
      if (a > 0 || b > 0) {
        sum += std::abs(a - b);
        ++pixels;
      }
    }
  }
  d.mean = pixels ? sum / pixels : 0;
  return d;
}

// ---------------------------------------------------------------------------
// fontTools, through Debian's interpreter: python3-fonttools serves it, and
// a python3 found first on the PATH (a virtual environment) may lack it.

struct CommandOutput {
  int status = -1;
  std::string output;  // stdout and stderr together
};

inline CommandOutput Run(const std::string& command) {
  CommandOutput result;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) result.output.append(buffer, n);
  result.status = pclose(pipe);
  return result;
}

inline std::string Quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

inline bool HaveFontTools() {
  return Run(std::string(QUARRIMO_DEBIAN_PYTHON) + " -c 'import fontTools.ttLib'").status == 0;
}

// check_sfnt.py's report on the file: its facts, one a line, and a
// "problem:" line for each thing wrong; status 0 when there is none.
inline CommandOutput FontToolsReport(const std::filesystem::path& file) {
  return Run(std::string(QUARRIMO_DEBIAN_PYTHON) + " " + Quoted(QUARRIMO_CHECK_SFNT) + " " + Quoted(file));
}

#define QUARRIMO_NEED_FONTTOOLS() \
  QUARRIMO_NEED(::quarrimo::test::HaveFontTools(), "fontTools is missing (Debian package python3-fonttools)")

}  // namespace quarrimo::test
