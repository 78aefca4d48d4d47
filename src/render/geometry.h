// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The arithmetic of drawing: an affine transform in floating point, made
// from a MATRIX record or built up from the stage down, and applied to the
// twips of a shape's points. Shapes keep their exact integer twips until
// they are drawn; only what is drawn goes through a transform.

#include <cstdint>
#include <optional>

#include "swf/basic_records.h"
#include "swf/movie.h"

namespace quarrimo {

// x' = a·x + c·y + tx, y' = b·x + d·y + ty (SWF's MATRIX: a scale_x,
// b rotate_skew0, c rotate_skew1, d scale_y, t the translation in twips).
struct Affine {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  static Affine Scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
  static Affine Translate(double x, double y) { return {1, 0, 0, 1, x, y}; }

  double X(double x, double y) const { return a * x + c * y + tx; }
  double Y(double x, double y) const { return b * x + d * y + ty; }
  // This after `first`: (this ∘ first)(p) = this(first(p)).
  Affine After(const Affine& first) const;
  // The inverse, or nothing when the transform flattens the plane.
  bool Invert(Affine& inverse) const;
  bool operator==(const Affine&) const = default;
};

Affine AffineFrom(const Matrix& m);

// A rectangle in floating point (pixels, or twips once transformed).
struct Box {
  double x_min = 0, y_min = 0, x_max = 0, y_max = 0;
  double Width() const { return x_max - x_min; }
  double Height() const { return y_max - y_min; }
};

// The box around `rect` (`box`) once transformed by `t`.
Box Transformed(const TwipsRect& rect, const Affine& t);
Box Transformed(const Box& box, const Affine& t);

// `all` grown to take `box` in too (`box` itself when `all` is empty).
void Extend(std::optional<Box>& all, const Box& box);

// The whole twips around `box`, rounded outwards, within what a TwipsRect
// holds.
TwipsRect OutwardTwips(const Box& box);

inline constexpr double kTwipsPerPixel = 20.0;

}  // namespace quarrimo
