// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the vector items' handlers share: what one movie's items draw from,
// where an item's tag lies and how its problems are told, the notices a
// drawing gathers, what drawing costs, and the recipe every vector item's
// bytes come from. For vector_handlers.cpp and scene_handlers.cpp alone.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "extract/characters.h"
#include "extract/item.h"
#include "platform/limits.h"
#include "extract/movie_bitmaps.h"
#include "extract/problem_codes.h"
#include "extract/vector_handlers.h"
#include "extract/walk_state.h"
#include "render/painter.h"
#include "render/shape_edges.h"
#include "swf/problem.h"
#include "swf/shape_records.h"

namespace quarrimo {

// What drawing a tag of `body_bytes` takes beside its picture, at most.
std::uint64_t DrawingCost(std::size_t body_bytes, const Limits& limits);

// Whole pixels over a length of twips at `scale`, rounded up; at least one,
// so that a shape of no width still makes a picture (transparent).
std::uint64_t PixelsOver(std::int64_t twips, double scale);

// `width` and `height` of bounds, in whole pixels.
ItemFacts BoundsFacts(const TwipsRect& bounds);

// What every vector item of one movie draws from.
struct Drawing {
  std::shared_ptr<MovieCharacters> characters;
  Limits limits;
  std::uint8_t movie_version = 10;
};

// The tag of an item: its place in the dictionary (whose bodies Detach
// moves: the body is read from there), what it is, where and how large;
// and the problem of making it told where it is.
struct Origin {
  std::size_t place = 0;
  std::uint16_t code = 0;
  std::uint64_t offset = 0;
  std::size_t size = 0;
  std::uint16_t id = 0;

  Problem Located(Problem p) const {
    if (!p.tag) p.tag = code;
    if (!p.offset) p.offset = offset;
    if (!p.character) p.character = id;
    return p;
  }
};

// Runs `make`, putting the item's place on whatever it throws.
template <typename Make>
auto Located(const Origin& origin, Make&& make) {
  try {
    return make();
  } catch (const ProblemError& e) {
    throw ProblemError(origin.Located(e.problem()));
  } catch (const PaintRefused& e) {
    throw ProblemError(origin.Located(Problem(MediaCode::kPaintedTooLarge,
                                              {.width = e.width(), .height = e.height(), .most = e.most()})));
  }
}

// What drawing found wrong with a shape, each said once: the notices of an
// item that was made all the same.
class Notices {
 public:
  explicit Notices(const Origin& origin) : origin_(origin) {}
  void Add(Problem p) {
    if (said_.insert(std::string(p.code.name()) + ':' + std::to_string(p.figures.named)).second)
      list_.push_back(origin_.Located(std::move(p)));
  }
  std::vector<Problem>& list() { return list_; }

 private:
  const Origin& origin_;
  std::set<std::string> said_;
  std::vector<Problem> list_;
};

void NoteFill(const FillStyle& fill, const MovieCharacters& characters, Notices& notices);
// The notices of a shape's edges and styles.
void NoteEdges(const ShapeEdges& edges, const MovieCharacters& characters, Notices& notices);
// The bitmaps the fills of `edges` asked `bitmaps` for that could not be decoded.
void NoteBitmapFailures(const ShapeEdges& edges, const MovieBitmapSource& bitmaps, Notices& notices);

std::uint64_t CountEdges(const Shape& shape);
// Refuses more edges than a drawing takes.
void RequireDrawable(std::uint64_t edges, const Limits& limits);

// What making one vector item borrows: the dictionary's span of the movie,
// counted for the item as its own tag's body.
class VectorRecipe : public PictureRecipe {
 public:
  VectorRecipe(std::shared_ptr<const Drawing> drawing, Origin origin, std::size_t movie_size)
      : drawing_(std::move(drawing)), origin_(std::move(origin)), movie_size_(movie_size) {}

  Bytes Make() const override {
    std::vector<Problem> notices;
    return MakeNoting(notices);
  }
  const void* BorrowedSource() const override { return drawing_->characters->Source(); }
  std::size_t BorrowedSize() const override { return origin_.size; }
  std::size_t SourceSize() const override { return BorrowedSource() != nullptr ? movie_size_ : 0; }
  // The dictionary's copy holds every vector item's tag: one item's asking
  // lets the movie go for all of them.
  void Detach() override { drawing_->characters->Detach(); }

 protected:
  const Drawing& drawing() const { return *drawing_; }
  const Origin& origin() const { return origin_; }

 private:
  std::shared_ptr<const Drawing> drawing_;
  Origin origin_;
  std::size_t movie_size_;
};

// The dictionary's drawing context of this walk's movie, made once.
std::shared_ptr<const Drawing> DrawingOf(TagContext& ctx);

// The size of the picture of `bounds` at the walk's scale, or a problem
// that leaves the picture out (its SVG stays).
std::optional<std::pair<std::uint64_t, std::uint64_t>> PictureSize(TagContext& ctx, const TwipsRect& bounds,
                                                                    const Origin& origin);

// The tag at hand, which the walk noted in the dictionary just before its
// handler was called.
Origin OriginOf(TagContext& ctx, const Tag& tag, std::uint16_t id);

}  // namespace quarrimo
