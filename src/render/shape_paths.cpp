// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/shape_paths.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quarrimo {
namespace {

// One side of an edge, as one fill's contours take it: the edge as drawn
// (the fill on its right, fill1) or reversed (fill0, on its left, which
// reversed is on the right too). Every half of a fill thus has the fill on
// its right, and is linked only head to tail, never turned round: a
// contour found by turning an edge would run the wrong way round, filling
// a hole or leaving a seam where two fills meet.
struct Half {
  std::uint32_t edge;
  bool reversed;
};

constexpr std::int32_t kNone = -1;

std::uint64_t KeyOf(Point p) {
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(p.x)) << 32) | static_cast<std::uint32_t>(p.y);
}

// Halves by the point they start (or end) at: an open-addressed table from
// the point to the first of a list of halves through `next`, in the order
// they were added. Halves taken are skipped lazily, each once, so that all
// the lookups of one fill cost time linear in its halves.
class PointIndex {
 public:
  void Reset(std::size_t halves) {
    std::size_t capacity = 16;
    while (capacity < 2 * halves) capacity *= 2;
    keys_.assign(capacity, 0);
    filled_.assign(capacity, 0);
    heads_.assign(capacity, kNone);
    tails_.assign(capacity, kNone);
    next_.assign(halves, kNone);
    mask_ = capacity - 1;
  }

  void Add(Point p, std::int32_t half) {
    const std::uint64_t key = KeyOf(p);
    std::size_t slot = Home(key);
    while (filled_[slot] && keys_[slot] != key) slot = (slot + 1) & mask_;
    if (!filled_[slot]) {
      filled_[slot] = 1;
      keys_[slot] = key;
      heads_[slot] = half;
    } else {
      next_[tails_[slot]] = half;
    }
    tails_[slot] = half;
  }

  // The first half at `p` not yet taken, or kNone.
  std::int32_t First(Point p, const std::vector<bool>& taken) {
    const std::uint64_t key = KeyOf(p);
    for (std::size_t slot = Home(key); filled_[slot]; slot = (slot + 1) & mask_) {
      if (keys_[slot] != key) continue;
      std::int32_t& head = heads_[slot];
      while (head != kNone && taken[head]) head = next_[head];
      return head;
    }
    return kNone;
  }

 private:
  std::size_t Home(std::uint64_t key) const {
    // splitmix64's finaliser: every bit of x and y reaches the low bits.
    std::uint64_t h = (key ^ (key >> 30)) * 0xBF58476D1CE4E5B9ull;
    h = (h ^ (h >> 27)) * 0x94D049BB133111EBull;
    return static_cast<std::size_t>(h ^ (h >> 31)) & mask_;
  }

  std::vector<std::uint64_t> keys_;
  std::vector<std::uint8_t> filled_;
  std::vector<std::int32_t> heads_;
  std::vector<std::int32_t> tails_;
  std::vector<std::int32_t> next_;
  std::size_t mask_ = 0;
};

// Links the halves of one fill into contours: from each half not yet
// taken, forwards while a half starts where the last one ends, until the
// contour closes; one that does not close is extended backwards too (its
// first edges may come later in the list) and kept open.
class Linker {
 public:
  explicit Linker(const std::vector<Edge>& edges) : edges_(edges) {}

  std::vector<Contour> Link(const std::vector<Half>& halves, std::uint64_t& open) {
    starts_.Reset(halves.size());
    ends_.Reset(halves.size());
    for (std::size_t i = 0; i < halves.size(); ++i) {
      starts_.Add(From(halves[i]), static_cast<std::int32_t>(i));
      ends_.Add(To(halves[i]), static_cast<std::int32_t>(i));
    }
    taken_.assign(halves.size(), false);
    std::vector<Contour> contours;
    std::vector<std::int32_t> chain, before;
    for (std::size_t seed = 0; seed < halves.size(); ++seed) {
      if (taken_[seed]) continue;
      chain.assign(1, static_cast<std::int32_t>(seed));
      taken_[seed] = true;
      const Point start = From(halves[seed]);
      Point at = To(halves[seed]);
      while (at != start) {
        const std::int32_t next = starts_.First(at, taken_);
        if (next == kNone) break;
        taken_[next] = true;
        chain.push_back(next);
        at = To(halves[next]);
      }
      before.clear();
      if (at != start) {
        ++open;
        for (Point back = start;;) {
          const std::int32_t prev = ends_.First(back, taken_);
          if (prev == kNone) break;
          taken_[prev] = true;
          before.push_back(prev);
          back = From(halves[prev]);
        }
      }
      Contour& c = contours.emplace_back();
      c.start = before.empty() ? start : From(halves[before.back()]);
      c.segments.reserve(before.size() + chain.size());
      for (auto it = before.rbegin(); it != before.rend(); ++it) c.segments.push_back(Segment(halves[*it]));
      for (const std::int32_t h : chain) c.segments.push_back(Segment(halves[h]));
    }
    return contours;
  }

 private:
  Point From(Half h) const { return h.reversed ? edges_[h.edge].to : edges_[h.edge].from; }
  Point To(Half h) const { return h.reversed ? edges_[h.edge].from : edges_[h.edge].to; }
  PathSegment Segment(Half h) const { return {To(h), edges_[h.edge].control}; }

  const std::vector<Edge>& edges_;
  PointIndex starts_, ends_;
  std::vector<bool> taken_;
};

void AddFills(const ShapeLayer& layer, LayerPaths& out, std::uint64_t& open) {
  const std::size_t fills = layer.styles.fills.size();
  // The halves of each fill, in the edges' order, by a counting sort.
  std::vector<std::uint32_t> first(fills + 2, 0);
  const auto counts = [&](const Edge& e, auto&& each) {
    // An edge with the same fill on both sides is inside it: its two halves
    // would cancel out under either fill rule. A straight edge that goes
    // nowhere bounds nothing.
    if (e.fill0 == e.fill1 || (!e.control && e.from == e.to)) return;
    if (e.fill1 != 0 && e.fill1 <= fills) each(e.fill1, false);
    if (e.fill0 != 0 && e.fill0 <= fills) each(e.fill0, true);
  };
  for (const Edge& e : layer.edges) counts(e, [&](std::uint16_t fill, bool) { ++first[fill + 1]; });
  for (std::size_t f = 1; f < first.size(); ++f) first[f] += first[f - 1];
  std::vector<Half> halves(first.back());
  std::vector<std::uint32_t> fill_at(first.begin(), first.end() - 1);
  for (std::size_t i = 0; i < layer.edges.size(); ++i)
    counts(layer.edges[i], [&](std::uint16_t fill, bool reversed) {
      halves[fill_at[fill]++] = {static_cast<std::uint32_t>(i), reversed};
    });

  Linker linker(layer.edges);
  std::vector<Half> of_fill;
  for (std::size_t f = 1; f <= fills; ++f) {
    if (first[f] == first[f + 1]) continue;
    of_fill.assign(halves.begin() + first[f], halves.begin() + first[f + 1]);
    out.fills.push_back({static_cast<std::uint16_t>(f), linker.Link(of_fill, open)});
  }
}

// Strokes as drawn: a polyline goes on while the line stays the same and
// each edge starts where the one before ended. A move, another line, or an
// edge with no line in between begins a new one.
void AddStrokes(const ShapeLayer& layer, LayerPaths& out) {
  const std::size_t lines = layer.styles.lines.size();
  std::vector<std::vector<Contour>> of_line(lines + 1);
  Contour* current = nullptr;
  std::uint16_t current_line = 0;
  for (const Edge& e : layer.edges) {
    const std::uint16_t line = e.line <= lines ? e.line : 0;
    if (line == 0) {
      current = nullptr;
      continue;
    }
    if (current == nullptr || line != current_line || current->segments.back().to != e.from) {
      current = &of_line[line].emplace_back();
      current->start = e.from;
      current_line = line;
    }
    current->segments.push_back({e.to, e.control});
  }
  for (std::size_t l = 1; l <= lines; ++l)
    if (!of_line[l].empty()) out.strokes.push_back({static_cast<std::uint16_t>(l), std::move(of_line[l])});
}

}  // namespace

ShapePaths ShapePathsOf(const ShapeEdges& edges) {
  ShapePaths paths;
  paths.layers.reserve(edges.layers.size());
  for (const ShapeLayer& layer : edges.layers) {
    LayerPaths& out = paths.layers.emplace_back();
    out.styles = layer.styles;
    AddFills(layer, out, paths.open_contours);
    AddStrokes(layer, out);
  }
  return paths;
}

}  // namespace quarrimo
