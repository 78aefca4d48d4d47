// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quarrimo {

// Does the affine arithmetic of drawing in doubles and bounds what it produces. AffineFrom turns a
// fixed-point matrix into an Affine, After chains such transforms with the inner one applied
// first, and Transformed gives the box around a moved rectangle. Extend gathers boxes into one,
// and OutwardTwips brings a box back to integers.
Affine Affine::After(const Affine& f) const {
  return {a * f.a + c * f.b, b * f.a + d * f.b, a * f.c + c * f.d,
          b * f.c + d * f.d, a * f.tx + c * f.ty + tx, b * f.tx + d * f.ty + ty};
}

// On failure `inverse` is left as it was. The new translation is the old one taken through the
// inverted linear part and negated, so the point (tx, ty) maps back to the origin.
bool Affine::Invert(Affine& inverse) const {
  const double det = a * d - b * c;
  if (det == 0 || !std::isfinite(det)) return false;
  const double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
  inverse = {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
  return true;
}

Affine AffineFrom(const Matrix& m) {
  constexpr double kOne = Matrix::kOne;
  return {m.scale_x / kOne, m.rotate_skew0 / kOne, m.rotate_skew1 / kOne, m.scale_y / kOne,
          static_cast<double>(m.translate_x), static_cast<double>(m.translate_y)};
}

Box Transformed(const TwipsRect& r, const Affine& t) {
  return Transformed(Box{static_cast<double>(r.x_min), static_cast<double>(r.y_min), static_cast<double>(r.x_max),
                         static_cast<double>(r.y_max)},
                     t);
}

Box Transformed(const Box& r, const Affine& t) {
  const double xs[] = {r.x_min, r.x_max};
  const double ys[] = {r.y_min, r.y_max};
  // Seeded from a transformed corner, since starting at zero would pull the origin into the box.
  Box box{t.X(xs[0], ys[0]), t.Y(xs[0], ys[0]), t.X(xs[0], ys[0]), t.Y(xs[0], ys[0])};
  for (const double x : xs)
    for (const double y : ys) {
      box.x_min = std::min(box.x_min, t.X(x, y));
      box.x_max = std::max(box.x_max, t.X(x, y));
      box.y_min = std::min(box.y_min, t.Y(x, y));
      box.y_max = std::max(box.y_max, t.Y(x, y));
    }
  return box;
}

void Extend(std::optional<Box>& all, const Box& box) {
  if (!all) {
    all = box;
    return;
  }
  all->x_min = std::min(all->x_min, box.x_min);
  all->y_min = std::min(all->y_min, box.y_min);
  all->x_max = std::max(all->x_max, box.x_max);
  all->y_max = std::max(all->y_max, box.y_max);
}

TwipsRect OutwardTwips(const Box& box) {
  const auto twips = [](double v) {
    // Clamped before the cast, because converting a double beyond the int32 range is undefined.
    return static_cast<std::int32_t>(std::clamp<double>(v, std::numeric_limits<std::int32_t>::min(),
                                                        std::numeric_limits<std::int32_t>::max()));
  };
  // TwipsRect takes both x values first, unlike Box: x from -0.2 to 10.1 becomes -1 to 11.
  return TwipsRect{twips(std::floor(box.x_min)), twips(std::ceil(box.x_max)), twips(std::floor(box.y_min)),
                   twips(std::ceil(box.y_max))};
}

}  // namespace quarrimo
