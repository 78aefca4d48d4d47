// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/text_scene.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/utf8_path.h"
#include "render/geometry.h"
#include "render/shape_edges.h"

namespace quarrimo {
namespace {

// Turns text records into placed glyph outlines and into UTF-8 strings. A font id is resolved
// through the CharacterSource to a view that borrows the font's tables, and the scene builders
// then walk a pen over glyphs, take each outline from a cache and add it to the scene under its
// own transform. Edit text first goes from bytes to UTF-8, loses its tags if it is HTML, and is
// matched to glyphs by code point. The caches last for one call, while the outlines live on in the
// scene through shared pointers. Fonts, glyphs and character codes that cannot be found become
// notes on the result, and the rest of the text is still processed.
constexpr char32_t kReplacement = 0xFFFD;
// Players draw a field's text two pixels in from its bounds.
constexpr std::int32_t kGutter = 40;

// The code points of `text`, or nothing when it is not well-formed UTF-8
// (overlong forms, surrogates and values past U+10FFFF included).
std::optional<std::u32string> DecodeUtf8(std::string_view text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char b = byte(i);
    std::size_t length = 0;
    char32_t c = 0, least = 0;
    if (b < 0x80) {
      out += b;
      ++i;
      continue;
    } else if ((b & 0xE0) == 0xC0) {
      // `least` is the smallest value that needs this many bytes, so the check after the loop
      // catches overlong forms: C0 80 decodes to 0, below 0x80, and is refused.
      length = 2, c = b & 0x1F, least = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
      length = 3, c = b & 0x0F, least = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
      length = 4, c = b & 0x07, least = 0x10000;
    } else {
      return std::nullopt;
    }
    // Must come before the continuation bytes are read, since a sequence cut off by the end of the
    // text would otherwise be read past it.
    if (i + length > text.size()) return std::nullopt;
    for (std::size_t k = 1; k < length; ++k) {
      if ((byte(i + k) & 0xC0) != 0x80) return std::nullopt;
      c = c << 6 | (byte(i + k) & 0x3F);
    }
    // A four-byte lead can carry more than Unicode holds: F4 90 80 80 gives 0x110000 and is
    // refused here.
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
    out += c;
    i += length;
  }
  return out;
}

// A font as texts draw with it.
struct FontView {
  // The pointers borrow from the font's definition and own nothing, so the definition has to
  // outlive the view.
  std::uint16_t id = 0;
  const std::vector<Shape>* glyphs = nullptr;
  const std::vector<std::uint16_t>* codes = nullptr;  // none: a DefineFont without its info
  const FontLayout* layout = nullptr;
  // Units to the em square; a text height divided by this gives the scale from font units to
  // twips.
  double em = 1024;
};

// A `font2` definition is preferred, and its version 3 is what selects the larger em. A plain
// `font` has no layout, and has codes only when its info is present. An id that is neither gives
// nothing.
std::optional<FontView> FontOf(CharacterSource& characters, std::uint16_t id) {
  const CharacterDefinition d = characters.Find(id);
  if (d.font2 != nullptr)
    return FontView{id, &d.font2->glyphs, &d.font2->codes, d.font2->layout ? &*d.font2->layout : nullptr,
                    d.font2->version == 3 ? 20480.0 : 1024.0};
  if (d.font != nullptr)
    return FontView{id, &d.font->glyphs, d.font_info != nullptr ? &d.font_info->codes : nullptr, nullptr, 1024};
  return std::nullopt;
}

// Alpha is part of the key, so the same glyph in the same colour at two opacities is cached twice.
std::uint32_t Key(const Colour& c) {
  return std::uint32_t{c.r} << 24 | std::uint32_t{c.g} << 16 | std::uint32_t{c.b} << 8 | c.a;
}

// Each glyph's edges once for each colour it is drawn in.
class Glyphs {
 public:
  struct Drawn {
    std::shared_ptr<const ShapeEdges> edges;  // none for a glyph without an outline
    TwipsRect bounds;
  };

  // The index must lie within the font's glyphs; it is not checked here. The shape is copied
  // because its fill is overwritten, and the font's own glyph must stay as it is. The returned
  // reference stays valid while later glyphs are added, as a std::map does not move its entries.
  const Drawn& Of(const FontView& font, std::uint32_t index, const Colour& colour) {
    const auto key = std::make_tuple(font.id, index, Key(colour));
    if (const auto it = drawn_.find(key); it != drawn_.end()) return it->second;
    Shape shape = (*font.glyphs)[index];
    // A glyph's SHAPE has no styles: its one fill is the text's colour.
    if (shape.styles.empty()) shape.styles.emplace_back();
    FillStyle fill;
    fill.colour = colour;
    shape.styles[0].fills = {fill};
    Drawn d;
    auto edges = std::make_shared<ShapeEdges>(ShapeEdgesOf(shape));
    // A glyph without bounds is cached too, with null edges, so callers have to test `edges`
    // before drawing.
    if (const std::optional<TwipsRect> b = EdgeBounds(*edges)) {
      d.bounds = *b;
      d.edges = std::move(edges);
    }
    return drawn_.emplace(key, std::move(d)).first->second;
  }

 private:
  std::map<std::tuple<std::uint16_t, std::uint32_t, std::uint32_t>, Drawn> drawn_;
};

// The rightmost transform acts first: scale, then the move to the pen, then the text's matrix.
// With scale 0.25 and the pen at x 300, a glyph point at 400 lands at 100 + 300 = 400 before the
// matrix.
Affine GlyphPlace(const Affine& text, double x, double y, double scale) {
  return text.After(Affine::Translate(x, y)).After(Affine::Scale(scale, scale));
}

// The fonts a text names, each looked up once.
class Fonts {
 public:
  explicit Fonts(CharacterSource& characters) : characters_(characters) {}
  // A failed lookup is stored as an empty optional, so a missing font is also asked for just once.
  // The pointer stays good for as long as this object lives; null means no such font.
  const FontView* Find(std::uint16_t id) {
    auto it = fonts_.find(id);
    if (it == fonts_.end()) it = fonts_.emplace(id, FontOf(characters_, id)).first;
    return it->second ? &*it->second : nullptr;
  }

 private:
  CharacterSource& characters_;
  std::map<std::uint16_t, std::optional<FontView>> fonts_;
};

// The characters of an HTML text, its tags left out.
std::string HtmlToPlain(std::string_view html) {
  std::string out;
  // The break after a paragraph is held back until more text comes, so "<p>a</p><p>b</p>" gives
  // "a", a break and "b", with no break left at the end.
  bool paragraph_ended = false;
  const auto text = [&](std::string_view s) {
    if (s.empty()) return;
    if (paragraph_ended) out += '\n';
    paragraph_ended = false;
    out += s;
  };
  for (std::size_t i = 0; i < html.size();) {
    if (html[i] == '<') {
      const std::size_t end = html.find('>', i);
      // A tag that is never closed ends the text: the rest is dropped.
      if (end == std::string_view::npos) break;
      std::string name;
      for (std::size_t k = i + 1; k < end && html[k] != ' ' && html[k] != '\t' && html[k] != '\r' && html[k] != '\n';
           ++k)
        name += static_cast<char>(html[k] >= 'A' && html[k] <= 'Z' ? html[k] - 'A' + 'a' : html[k]);
      // The name stops at white space, so "<br />" arrives as "br" and "<br/>" as "br/". A held
      // paragraph break is written first, so "a</p><br>b" has two breaks.
      if (name == "br" || name == "br/") {
        if (paragraph_ended) out += '\n';
        paragraph_ended = false;
        out += '\n';
      } else if (name == "/p" || name == "/li") {
        paragraph_ended = true;
      }
      i = end + 1;
    } else if (html[i] == '&') {
      const std::size_t end = html.find(';', i);
      // At most nine characters may stand between & and ;, so a bare ampersand is not paired with
      // a distant semicolon. Without a match the entity is empty and the & is kept as text.
      const std::string_view entity =
          end != std::string_view::npos && end - i <= 10 ? html.substr(i + 1, end - i - 1) : std::string_view();
      std::optional<char32_t> c;
      if (entity == "lt") c = '<';
      if (entity == "gt") c = '>';
      if (entity == "amp") c = '&';
      if (entity == "quot") c = '"';
      if (entity == "apos") c = '\'';
      if (entity == "nbsp") c = 0xA0;
      if (entity.size() > 1 && entity[0] == '#') {
        const bool hex = entity[1] == 'x' || entity[1] == 'X';
        char32_t v = 0;
        bool ok = entity.size() > (hex ? 2u : 1u);
        for (std::size_t k = hex ? 2 : 1; ok && k < entity.size(); ++k) {
          const char d = entity[k];
          int digit = -1;
          if (d >= '0' && d <= '9') digit = d - '0';
          if (hex && d >= 'a' && d <= 'f') digit = d - 'a' + 10;
          if (hex && d >= 'A' && d <= 'F') digit = d - 'A' + 10;
          // Testing `v` before it is multiplied keeps it from overflowing: at most 0x10FFFF * 16 +
          // 15, which fits 32 bits. For "#x41", v goes 4, then 4 * 16 + 1 = 65, the letter A.
          ok = digit >= 0 && v <= 0x10FFFF;
          v = v * (hex ? 16 : 10) + static_cast<char32_t>(std::max(digit, 0));
        }
        if (ok && v > 0 && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF)) c = v;
      }
      if (c) {
        std::string s;
        AppendUtf8(s, *c);
        text(s);
        i = end + 1;
      } else {
        // Only the & is taken; what follows it is read again as ordinary text, so an unknown
        // entity comes out as it was written.
        text("&");
        ++i;
      }
    } else {
      // Searching by bytes cannot split a character, as < and & never occur inside a multi-byte
      // UTF-8 sequence.
      const std::size_t next = std::min(html.find('<', i), html.find('&', i));
      const std::size_t stop = next == std::string_view::npos ? html.size() : next;
      text(html.substr(i, stop - i));
      i = stop;
    }
  }
  return out;
}

}  // namespace

// Font and y offset carry over from record to record, as in TextSceneOf, but nothing is drawn.
// Every glyph adds exactly one character, U+FFFD where no usable code is found, so a missing font
// still leaves its glyphs countable in the text.
TextString TextStringOf(const DefineTextRecord& text, CharacterSource& characters) {
  TextString result;
  Scene notes;  // for its counting of notes
  Fonts fonts(characters);
  std::uint16_t font_id = 0;
  std::optional<std::int16_t> y;
  for (const TextRecord& record : text.records) {
    if (record.font_id) font_id = *record.font_id;
    if (record.y_offset) {
      // The first offset only sets the line. A repeated offset adds no break, and neither does a
      // change before any text has been written.
      if (y && *y != *record.y_offset && !result.text.empty()) result.text += '\n';
      y = record.y_offset;
    }
    if (record.glyph_count == 0) continue;
    const FontView* font = fonts.Find(font_id);
    if (font == nullptr) notes.Note(SceneNoteKind::kMissingFont, font_id);
    for (std::size_t i = 0; i < record.glyph_count; ++i) {
      const std::uint32_t index = record.Glyph(i).index;
      char32_t code = 0;
      if (font != nullptr && font->codes != nullptr && index < font->codes->size()) code = (*font->codes)[index];
      // Half a surrogate pair cannot be written as well-formed UTF-8, so it is replaced like a
      // missing code.
      if (code == 0 || (code >= 0xD800 && code <= 0xDFFF)) {
        code = kReplacement;
        ++result.glyphs_without_code;
      }
      AppendUtf8(result.text, code);
    }
  }
  result.notes = std::move(notes.notes);
  return result;
}

// Font, height, colour and pen live outside the loop because a record states only what changes. A
// record without glyphs still updates them before it is passed over.
Scene TextSceneOf(const DefineTextRecord& text, CharacterSource& characters) {
  Scene scene;
  Fonts fonts(characters);
  Glyphs glyphs;
  const Affine matrix = AffineFrom(text.matrix);
  std::uint16_t font_id = 0;
  std::uint16_t height = 0;
  Colour colour{0, 0, 0, 0};
  // The pen, in the text's twips before its matrix: wider than a record's
  // offsets, as advances add up.
  std::int64_t x = 0, y = 0;
  for (const TextRecord& record : text.records) {
    if (record.font_id) font_id = *record.font_id;
    if (record.height) height = *record.height;
    if (record.colour) colour = *record.colour;
    if (record.x_offset) x = *record.x_offset;
    if (record.y_offset) y = *record.y_offset;
    if (record.glyph_count == 0) continue;
    const FontView* font = fonts.Find(font_id);
    if (font == nullptr) {
      scene.Note(SceneNoteKind::kMissingFont, font_id);
      continue;
    }
    // A height of 240 gives 0.234375 for an em of 1024. Only outlines are scaled by it: the
    // entries' advances are added to the pen as they are.
    const double scale = height / font->em;
    for (std::size_t i = 0; i < record.glyph_count; ++i) {
      const GlyphEntry entry = record.Glyph(i);
      if (entry.index >= font->glyphs->size()) {
        scene.Note(SceneNoteKind::kMissingGlyph, font_id, entry.index);
        continue;
      }
      const Glyphs::Drawn& glyph = glyphs.Of(*font, entry.index, colour);
      if (glyph.edges) {
        SceneCharacter c;
        c.edges = glyph.edges;
        c.bounds = glyph.bounds;
        c.transform = GlyphPlace(matrix, static_cast<double>(x), static_cast<double>(y), scale);
        // When Add refuses a character, the scene is returned with what it holds so far.
        if (!scene.Add(std::move(c), text.id)) return scene;
      }
      x += entry.advance;
    }
  }
  return scene;
}

// The HTML flag is set even when there is no initial text.
EditTextContent EditTextContentOf(const DefineEditTextRecord& edit) {
  EditTextContent content;
  content.html = edit.html;
  if (!edit.initial_text) return content;
  content.text = TextOfBytes(*edit.initial_text);
  return content;
}

// The choice is made for the whole text: a single malformed byte makes every byte Latin-1, so E9
// becomes U+00E9, written as C3 A9. The cast to unsigned char matters where char is signed, as E9
// would otherwise widen to a huge code point.
std::string TextOfBytes(ByteView bytes) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (DecodeUtf8(text)) return std::string(text);
  std::string latin1;
  for (const char b : text) AppendUtf8(latin1, static_cast<unsigned char>(b));
  return latin1;
}

std::string PlainTextOf(const EditTextContent& content) {
  return content.html ? HtmlToPlain(content.text) : content.text;
}

// Settles the font first, returning early with a note where one applies, then maps codes to
// glyphs, works out the line metrics and walks the characters with a pen.
Scene EditTextSceneOf(const DefineEditTextRecord& edit, CharacterSource& characters) {
  Scene scene;
  if (!edit.use_outlines) {
    scene.Note(SceneNoteKind::kDeviceFont, edit.id);
    return scene;
  }
  if (!edit.font_id) {
    if (edit.font_class) scene.Note(SceneNoteKind::kFontByClassName, edit.id);
    return scene;
  }
  const std::optional<FontView> found = FontOf(characters, *edit.font_id);
  if (!found) {
    scene.Note(SceneNoteKind::kMissingFont, *edit.font_id);
    return scene;
  }
  const FontView& font = *found;
  std::u32string text = DecodeUtf8(PlainTextOf(EditTextContentOf(edit))).value_or(std::u32string());
  if (edit.password)
    std::replace_if(text.begin(), text.end(), [](char32_t c) { return c != '\r' && c != '\n'; }, U'*');

  // Where two glyphs share a code the first one wins. Stopping at the shorter of the two tables
  // keeps every index valid for Glyphs::Of. Without a code table the map stays empty, and
  // characters reached inside the field are noted as missing.
  std::unordered_map<char32_t, std::uint32_t> index_of;
  if (font.codes != nullptr)
    for (std::size_t i = 0; i < font.codes->size() && i < font.glyphs->size(); ++i)
      index_of.try_emplace((*font.codes)[i], static_cast<std::uint32_t>(i));

  Glyphs glyphs;
  const Colour colour = edit.colour.value_or(Colour{0, 0, 0, 255});
  const double scale = edit.height.value_or(0) / font.em;
  // Ascent and descent in font units: the layout's, or without one the
  // glyphs' own extent above and below the baseline.
  double ascent = 0, descent = 0;
  // In glyph coordinates y grows downwards, so the extent above the baseline is the negated y_min.
  // The fallback builds every outline in the text's colour, which the drawing below then takes
  // from the cache.
  if (font.layout != nullptr) {
    ascent = font.layout->ascent;
    descent = font.layout->descent;
  } else {
    for (std::uint32_t i = 0; i < font.glyphs->size(); ++i)
      if (const Glyphs::Drawn& g = glyphs.Of(font, i, colour); g.edges) {
        ascent = std::max(ascent, -static_cast<double>(g.bounds.y_min));
        descent = std::max(descent, static_cast<double>(g.bounds.y_max));
      }
  }
  // Without a layout, a glyph spanning 100 to 600 moves the pen 600 + 100 = 700 units, and a
  // negative left edge adds nothing. A glyph without an outline moves it a quarter of an em.
  const auto advance = [&](std::uint32_t index, const Glyphs::Drawn& g) {
    if (font.layout != nullptr && index < font.layout->advances.size()) return font.layout->advances[index] * scale;
    // As the font writer reckons an advance without a layout: the right
    // edge and as much again as the left bearing.
    if (!g.edges) return font.em / 4 * scale;
    return (static_cast<double>(g.bounds.x_max) + std::max<double>(g.bounds.x_min, 0)) * scale;
  };
  const EditTextLayout layout = edit.layout.value_or(EditTextLayout{});
  const double left = static_cast<double>(edit.bounds.x_min) + kGutter + layout.left_margin + layout.indent;
  const double line_height = (ascent + descent) * scale + layout.leading;
  // With y_min 0, an ascent of 800 units and a scale of 0.25, the first baseline is 0 + 40 + 200 =
  // 240.
  double baseline = static_cast<double>(edit.bounds.y_min) + kGutter + ascent * scale;
  double x = left;
  // Compares the line's top with the lower bound, so a line that starts inside the field is drawn
  // even if it runs over the edge.
  const auto past_bottom = [&] { return baseline - ascent * scale > edit.bounds.y_max; };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char32_t c = text[i];
    if (c == '\r' || c == '\n') {
      // CR LF is one break; the LF is skipped so that it does not start a second line.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      baseline += line_height;
      x = left;
      // The field shows nothing below its bounds.
      if (past_bottom()) break;
      continue;
    }
    // Goes on rather than stopping, because a later line break brings the pen back to the left.
    // The test is on the pen, so a glyph that starts inside may reach past the edge.
    if (x > edit.bounds.x_max) continue;  // nor past its right side
    const auto it = index_of.find(c);
    if (it == index_of.end()) {
      scene.Note(SceneNoteKind::kMissingCharacterCode, font.id, static_cast<std::uint32_t>(c));
      continue;
    }
    const Glyphs::Drawn& g = glyphs.Of(font, it->second, colour);
    if (g.edges) {
      SceneCharacter character;
      character.edges = g.edges;
      character.bounds = g.bounds;
      character.transform = GlyphPlace(Affine{}, x, baseline, scale);
      if (!scene.Add(std::move(character), edit.id)) break;
    }
    x += advance(it->second, g);
  }
  return scene;
}

}  // namespace quarrimo
