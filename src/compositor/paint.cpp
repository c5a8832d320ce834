#include "compositor/paint.h"

#include <algorithm>
#include <limits>
#include <numbers>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "compositor/compositor.h"

namespace tavlet::compositor {
namespace {

// Squared distance to a segment: a point's nearest edge is found on squares,
// and the one root is taken of the least (the root is monotonic and
// correctly rounded, so the distance is the same as the least of the roots).
double segment_distance_sq(double px, double py, std::pair<double, double> a, std::pair<double, double> b) {
  const double ex = b.first - a.first, ey = b.second - a.second;
  const double len2 = ex * ex + ey * ey;
  double t = 0;
  if (len2 > 0) t = std::clamp(((px - a.first) * ex + (py - a.second) * ey) / len2, 0.0, 1.0);
  const double dx = px - (a.first + t * ex), dy = py - (a.second + t * ey);
  return dx * dx + dy * dy;
}

// Signed distance to a convex polygon given clockwise or anticlockwise.
double convex_distance(double px, double py, std::span<const std::pair<double, double>> q) {
  double edge_sq = std::numeric_limits<double>::infinity();
  bool inside = true;
  double area = 0;
  for (size_t n = 0; n < q.size(); ++n) {
    const auto a = q[n], b = q[(n + 1) % q.size()];
    area += a.first * b.second - b.first * a.second;
  }
  const double orientation = area >= 0 ? 1 : -1;
  for (size_t n = 0; n < q.size(); ++n) {
    const auto a = q[n], b = q[(n + 1) % q.size()];
    const double cross = (b.first - a.first) * (py - a.second) - (b.second - a.second) * (px - a.first);
    if (cross * orientation < 0) inside = false;
    edge_sq = std::min(edge_sq, segment_distance_sq(px, py, a, b));
  }
  const double edge = std::sqrt(edge_sq);
  return inside ? -edge : edge;
}

// Row steps of box_columns: a row added to (or taken from) the column sums,
// and the sums written as a row. The AVX versions give the same doubles.
struct ColumnSteps {
  void (*add)(double* sum, const float* row, size_t n);
  void (*sub)(double* sum, const float* row, size_t n);
  void (*put)(float* row, const double* sum, double inv, size_t n);
};

void add_row(double* sum, const float* row, size_t n) {
  for (size_t x = 0; x < n; ++x) sum[x] += row[x];
}
void sub_row(double* sum, const float* row, size_t n) {
  for (size_t x = 0; x < n; ++x) sum[x] -= row[x];
}
void put_row(float* row, const double* sum, double inv, size_t n) {
  for (size_t x = 0; x < n; ++x) row[x] = float(sum[x] * inv);
}

#if defined(__x86_64__)
__attribute__((target("avx"))) void add_row_avx(double* sum, const float* row, size_t n) {
  size_t x = 0;
  for (; x + 4 <= n; x += 4)
    _mm256_storeu_pd(sum + x, _mm256_add_pd(_mm256_loadu_pd(sum + x), _mm256_cvtps_pd(_mm_loadu_ps(row + x))));
  add_row(sum + x, row + x, n - x);
}
__attribute__((target("avx"))) void sub_row_avx(double* sum, const float* row, size_t n) {
  size_t x = 0;
  for (; x + 4 <= n; x += 4)
    _mm256_storeu_pd(sum + x, _mm256_sub_pd(_mm256_loadu_pd(sum + x), _mm256_cvtps_pd(_mm_loadu_ps(row + x))));
  sub_row(sum + x, row + x, n - x);
}
__attribute__((target("avx"))) void put_row_avx(float* row, const double* sum, double inv, size_t n) {
  const __m256d k = _mm256_set1_pd(inv);
  size_t x = 0;
  for (; x + 4 <= n; x += 4) _mm_storeu_ps(row + x, _mm256_cvtpd_ps(_mm256_mul_pd(_mm256_loadu_pd(sum + x), k)));
  put_row(row + x, sum + x, inv, n - x);
}
#endif

const ColumnSteps& column_steps() {
  static const ColumnSteps plain{add_row, sub_row, put_row};
#if defined(__x86_64__)
  static const ColumnSteps avx{add_row_avx, sub_row_avx, put_row_avx};
  static const bool has_avx = __builtin_cpu_supports("avx");
  if (has_avx) return avx;
#endif
  return plain;
}

// One box pass of `size` taps down the columns [x0, x1) of a w x h plane,
// the window starting `lead` taps before the output sample; samples beyond
// the plane count as 0. The columns run all at once, a row at a time: each
// column's running sum gains the row entering its window and loses the one
// leaving it, so every step reads and writes whole rows.
void box_columns(const float* in, float* out, int64_t w, int64_t h, int64_t x0, int64_t x1, int64_t size,
                 int64_t lead, std::vector<double>& sum) {
  const ColumnSteps& step = column_steps();
  const auto cols = size_t(x1 - x0);
  sum.assign(cols, 0.0);
  auto row = [&](int64_t r) { return in + r * w + x0; };
  for (int64_t i = std::max<int64_t>(-lead, 0); i < std::min(h, size - lead); ++i) step.add(sum.data(), row(i), cols);
  const double inv = 1.0 / double(size);
  for (int64_t k = 0; k < h; ++k) {
    step.put(out + k * w + x0, sum.data(), inv, cols);
    if (const int64_t gone = k - lead; gone >= 0 && gone < h) step.sub(sum.data(), row(gone), cols);
    if (const int64_t next = k - lead + size; next >= 0 && next < h) step.add(sum.data(), row(next), cols);
  }
}

void gauss_line(const float* in, float* out, int64_t n, int64_t stride, const std::vector<float>& kernel) {
  const int64_t r = int64_t(kernel.size() / 2);
  for (int64_t k = 0; k < n; ++k) {
    double sum = 0;
    for (int64_t t = -r; t <= r; ++t) {
      const int64_t i = k + t;
      if (i >= 0 && i < n) sum += double(in[i * stride]) * kernel[size_t(t + r)];
    }
    out[k * stride] = float(sum);
  }
}

// Runs `blur(line, a, b)` for lines [0, lines), a and b scratch lines of n
// floats. Lines are independent: a whole frame's (the still layer's card
// shadows) are spread over the threads, a sprite's few stay on this one.
template <class F>
void each_line(int64_t lines, int64_t n, F blur) {
  if (lines * n < (int64_t{1} << 18)) {
    std::vector<float> a(static_cast<size_t>(n)), b(static_cast<size_t>(n));
    for (int64_t l = 0; l < lines; ++l) blur(l, a.data(), b.data());
    return;
  }
  tbb::parallel_for(tbb::blocked_range<int64_t>(0, lines, 16), [&](const tbb::blocked_range<int64_t>& range) {
    std::vector<float> a(static_cast<size_t>(n)), b(static_cast<size_t>(n));
    for (int64_t l = range.begin(); l != range.end(); ++l) blur(l, a.data(), b.data());
  });
}

// Blurs every line of a plane along one axis.
void blur_axis(std::span<float> plane, int64_t w, int64_t h, bool horizontal, double sigma) {
  const int64_t n = horizontal ? w : h, lines = horizontal ? h : w;
  const int64_t stride = horizontal ? 1 : w, line_step = horizontal ? w : 1;
  // A line of zeros blurs to zeros: only the lines the shape reaches are run.
  std::vector<char> live(static_cast<size_t>(lines), 0);
  if (horizontal) {
    for (int64_t l = 0; l < lines; ++l) {
      const float* line = plane.data() + l * line_step;
      live[size_t(l)] = std::any_of(line, line + n, [](float v) { return v != 0; });
    }
  } else {
    for (int64_t y = 0; y < h; ++y)
      for (int64_t x = 0; x < w; ++x) live[size_t(x)] |= char(plane[size_t(y * w + x)] != 0);
  }
  if (sigma < 2) {
    const int64_t r = int64_t(std::ceil(3 * sigma));
    std::vector<float> kernel(size_t(2 * r + 1));
    double total = 0;
    for (int64_t t = -r; t <= r; ++t) total += kernel[size_t(t + r)] = float(std::exp(-double(t * t) / (2 * sigma * sigma)));
    for (float& k : kernel) k = float(k / total);
    each_line(lines, n, [&](int64_t l, float* a, float* b) {
      if (!live[size_t(l)]) return;
      float* line = plane.data() + l * line_step;
      for (int64_t k = 0; k < n; ++k) a[k] = line[k * stride];
      gauss_line(a, b, n, 1, kernel);
      for (int64_t k = 0; k < n; ++k) line[k * stride] = b[k];
    });
    return;
  }
  // Three box passes whose width the filter effects of the web define for a
  // Gaussian of this deviation; an even width takes two offset boxes and one
  // a tap wider.
  const auto d = int64_t(std::floor(sigma * 3 * std::sqrt(2 * std::numbers::pi) / 4 + 0.5));
  const int64_t sizes[3] = {d, d, d % 2 == 1 ? d : d + 1};
  const int64_t leads[3] = {d / 2, d % 2 == 1 ? d / 2 : d / 2 - 1, d / 2};
  if (!horizontal) {
    // Down the columns a row at a time, over the columns the shape reaches
    // (the others stay 0), in blocks of columns spread over the threads when
    // the plane is large.
    int64_t first = w, last = -1;
    for (int64_t x = 0; x < w; ++x)
      if (live[size_t(x)]) first = std::min(first, x), last = x;
    if (last < first) return;
    std::vector<float> scratch(plane.size());
    auto block = [&](int64_t x0, int64_t x1) {
      std::vector<double> sum;
      box_columns(plane.data(), scratch.data(), w, h, x0, x1, sizes[0], leads[0], sum);
      box_columns(scratch.data(), plane.data(), w, h, x0, x1, sizes[1], leads[1], sum);
      box_columns(plane.data(), scratch.data(), w, h, x0, x1, sizes[2], leads[2], sum);
      for (int64_t y = 0; y < h; ++y)
        std::copy(scratch.data() + y * w + x0, scratch.data() + y * w + x1, plane.data() + y * w + x0);
    };
    if ((last - first + 1) * h < (int64_t{1} << 18)) {
      block(first, last + 1);
      return;
    }
    tbb::parallel_for(tbb::blocked_range<int64_t>(first, last + 1, 64),
                      [&](const tbb::blocked_range<int64_t>& range) { block(range.begin(), range.end()); });
    return;
  }
  // Along the rows sixteen rows at a time: laid side by side (the values of
  // the sixteen rows at one column next to each other), they are the
  // columns of a plane sixteen wide for box_columns to run down.
  constexpr int64_t kRows = 16;
  const int64_t groups = (h + kRows - 1) / kRows;
  auto groups_from = [&](int64_t first_group, int64_t end_group) {
    std::vector<float> a(size_t(w * kRows)), b(a.size());
    std::vector<double> sum;
    for (int64_t g = first_group; g < end_group; ++g) {
      const int64_t top = g * kRows, rows = std::min(kRows, h - top);
      if (std::none_of(live.begin() + top, live.begin() + top + rows, [](char v) { return v != 0; })) continue;
      if (rows < kRows) std::fill(a.begin(), a.end(), 0.0f);
      for (int64_t j = 0; j < rows; ++j) {
        const float* line = plane.data() + (top + j) * w;
        for (int64_t k = 0; k < w; ++k) a[size_t(k * kRows + j)] = line[k];
      }
      box_columns(a.data(), b.data(), kRows, w, 0, kRows, sizes[0], leads[0], sum);
      box_columns(b.data(), a.data(), kRows, w, 0, kRows, sizes[1], leads[1], sum);
      box_columns(a.data(), b.data(), kRows, w, 0, kRows, sizes[2], leads[2], sum);
      for (int64_t j = 0; j < rows; ++j) {
        float* line = plane.data() + (top + j) * w;
        for (int64_t k = 0; k < w; ++k) line[k] = b[size_t(k * kRows + j)];
      }
    }
  };
  if (lines * n < (int64_t{1} << 18)) {
    groups_from(0, groups);
    return;
  }
  tbb::parallel_for(tbb::blocked_range<int64_t>(0, groups, 4),
                    [&](const tbb::blocked_range<int64_t>& range) { groups_from(range.begin(), range.end()); });
}

}  // namespace

void Sprite::reset(int64_t left, int64_t top, int64_t right, int64_t bottom) {
  x0 = left;
  y0 = top;
  w = std::max<int64_t>(right - left, 0);
  h = std::max<int64_t>(bottom - top, 0);
  px.assign(size_t(w * h * 4), 0.0f);
}

double rounded_rect_distance(double x, double y, double left, double top, double width, double height, double radius) {
  const double r = std::clamp(radius, 0.0, std::min(width, height) / 2);
  const double qx = std::fabs(x - (left + width / 2)) - width / 2 + r;
  const double qy = std::fabs(y - (top + height / 2)) - height / 2 + r;
  const double ox = std::max(qx, 0.0), oy = std::max(qy, 0.0);
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0) - r;
}

double circle_distance(double x, double y, double cx, double cy, double r) {
  return std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy)) - r;
}

Polygon::Edge Polygon::edge(double x, double y) const {
  int winding = 0;
  double edge_sq = std::numeric_limits<double>::infinity();
  for (size_t n = 0; n < points.size(); ++n) {
    const auto a = points[n], b = points[(n + 1) % points.size()];
    edge_sq = std::min(edge_sq, segment_distance_sq(x, y, a, b));
    const double cross = (b.first - a.first) * (y - a.second) - (x - a.first) * (b.second - a.second);
    if (a.second <= y) {
      if (b.second > y && cross > 0) ++winding;
    } else if (b.second <= y && cross < 0) {
      --winding;
    }
  }
  return {std::sqrt(edge_sq), winding != 0};
}

Polygon::Stroke Polygon::stroked(double width) const {
  Stroke out;
  out.outline = this;
  out.width = width;
  const size_t n = points.size();
  // The mitre at each corner fills the wedge between the two edges' outer
  // offsets, up to the canvas's mitre limit of 10 (a bevel beyond it).
  const double h = width / 2;
  for (size_t k = 0; k < n; ++k) {
    const auto p = points[(k + n - 1) % n], v = points[k], q = points[(k + 1) % n];
    double d1x = v.first - p.first, d1y = v.second - p.second, d2x = q.first - v.first, d2y = q.second - v.second;
    const double l1 = std::hypot(d1x, d1y), l2 = std::hypot(d2x, d2y);
    if (l1 <= 0 || l2 <= 0) continue;
    d1x /= l1, d1y /= l1, d2x /= l2, d2y /= l2;
    const double cross = d1x * d2y - d1y * d2x;
    if (std::fabs(cross) < 1e-12) continue;
    const double side = cross > 0 ? -1 : 1;
    const double n1x = side * -d1y, n1y = side * d1x, n2x = side * -d2y, n2y = side * d2x;
    const double cos_phi = n1x * n2x + n1y * n2y;
    const std::pair<double, double> a{v.first + n1x * h, v.second + n1y * h}, b{v.first + n2x * h, v.second + n2y * h};
    const double ratio = 1 / std::sqrt(std::max((1 + cos_phi) / 2, 1e-12));
    Stroke::Wedge wedge;
    if (ratio <= 10) {
      const double k2 = h / (1 + cos_phi);
      wedge.points = {v, a, {v.first + (n1x + n2x) * k2, v.second + (n1y + n2y) * k2}, b};
      wedge.count = 4;
    } else {
      wedge.points = {v, a, b, {}};
      wedge.count = 3;
    }
    wedge.left = wedge.top = std::numeric_limits<double>::infinity();
    wedge.right = wedge.bottom = -std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < wedge.count; ++i) {
      wedge.left = std::min(wedge.left, wedge.points[i].first - 0.5);
      wedge.right = std::max(wedge.right, wedge.points[i].first + 0.5);
      wedge.top = std::min(wedge.top, wedge.points[i].second - 0.5);
      wedge.bottom = std::max(wedge.bottom, wedge.points[i].second + 0.5);
    }
    out.wedges.push_back(wedge);
  }
  return out;
}

float Polygon::Stroke::at(double x, double y, double edge) const {
  float best = stroke_coverage(edge, width);
  for (const Wedge& wedge : wedges) {
    if (x < wedge.left || x > wedge.right || y < wedge.top || y > wedge.bottom) continue;
    best = std::max(best, coverage_of(convex_distance(x, y, std::span(wedge.points.data(), wedge.count))));
  }
  return best;
}

void blur_plane(std::span<float> plane, int64_t w, int64_t h, double sigma) {
  if (!(sigma > 0) || w <= 0 || h <= 0) return;
  // Far beyond the plane's size a wider blur changes nothing more.
  sigma = std::min(sigma, 4.0 * double(w + h));
  blur_axis(plane, w, h, true, sigma);
  blur_axis(plane, w, h, false, sigma);
}

void paint_shadow(Sprite& s, Mask alpha, float global_alpha, Rgba colour, double sigma, double dx, double dy) {
  if (colour.a <= 0 || s.empty()) return;
  std::vector<float>& plane = alpha;
  blur_plane(plane, s.w, s.h, sigma);
  // Moved by (dx, dy), sampled between pixels when the move is fractional.
  const int64_t ix = int64_t(std::floor(dx)), iy = int64_t(std::floor(dy));
  const float fx = float(dx - double(ix)), fy = float(dy - double(iy));
  const bool whole = fx == 0 && fy == 0;
  // Where the blurred alpha is 0 the shadow adds nothing: only the rows and
  // columns it reaches are painted.
  std::vector<char> row_live(size_t(s.h), 0);
  int64_t col_first = s.w, col_last = -1;
  for (int64_t j = 0; j < s.h; ++j)
    for (int64_t i = 0; i < s.w; ++i)
      if (plane[size_t(j * s.w + i)] != 0) {
        row_live[size_t(j)] = 1;
        col_first = std::min(col_first, i);
        col_last = std::max(col_last, i);
      }
  auto live = [&](int64_t j) { return j >= 0 && j < s.h && row_live[size_t(j)]; };
  const int64_t i_from = std::max<int64_t>(col_first + ix, 0), i_to = std::min<int64_t>(col_last + ix + 1, s.w - 1);
  const float red = colour.r / 255.0f, green = colour.g / 255.0f, blue = colour.b / 255.0f;
  for (int64_t j = 0; j < s.h; ++j) {
    if (!live(j - iy) && !live(j - iy - 1)) continue;
    const int64_t sj = j - iy;
    // The two source rows this row reads, or nothing beyond the plane.
    const float* below = sj >= 0 && sj < s.h ? plane.data() + sj * s.w : nullptr;
    const float* above = sj - 1 >= 0 && sj - 1 < s.h ? plane.data() + (sj - 1) * s.w : nullptr;
    auto in = [w = s.w](const float* row, int64_t si) { return row && si >= 0 && si < w ? row[si] : 0.0f; };
    float* p = s.px.data() + size_t(j * s.w + i_from) * 4;
    for (int64_t i = i_from; i <= i_to; ++i, p += 4) {
      const int64_t si = i - ix;
      // A move by whole pixels reads one value: the other three terms are
      // multiplied by 0 and add nothing.
      const float v = whole ? in(below, si)
                            : in(below, si) * (1 - fx) * (1 - fy) + in(below, si - 1) * fx * (1 - fy) +
                                  in(above, si) * (1 - fx) * fy + in(above, si - 1) * fx * fy;
      const float a = v * colour.a * global_alpha;
      if (a <= 0) continue;
      p[0] = red * a + p[0] * (1 - a);
      p[1] = green * a + p[1] * (1 - a);
      p[2] = blue * a + p[2] * (1 - a);
      p[3] = a + p[3] * (1 - a);
    }
  }
}

void lay_sprite(const LaidSprite& laid, std::span<uint8_t> out, uint32_t width, uint32_t height, const RowWindow& rows) {
  const Sprite& s = *laid.sprite;
  const int64_t x0 = laid.x0, y0 = laid.y0;
  if (s.empty() || width == 0) return;
  const int64_t first = std::max<int64_t>({y0, int64_t(rows.first), 0});
  const int64_t end = std::min<int64_t>({y0 + s.h, int64_t(std::min(rows.end, height))});
  const int64_t left = std::max<int64_t>(x0, 0), right = std::min<int64_t>(x0 + s.w, width);
  if (first >= end || left >= right) return;
  if (out.size() / 4 / width < size_t(end - int64_t(rows.first))) return;
  for (int64_t y = first; y < end; ++y) {
    const float* src = s.px.data() + size_t(((y - y0) * s.w + (left - x0)) * 4);
    uint8_t* dst = out.data() + (size_t(y - rows.first) * width + size_t(left)) * 4;
    for (int64_t x = left; x < right; ++x, src += 4, dst += 4) {
      const float a = src[3];
      if (a <= 0) continue;
      const float keep = 1 - a;
      dst[2] = nearest_byte(src[0] * 255 + dst[2] * keep);
      dst[1] = nearest_byte(src[1] * 255 + dst[1] * keep);
      dst[0] = nearest_byte(src[2] * 255 + dst[0] * keep);
      dst[3] = 255;
    }
  }
}

}  // namespace tavlet::compositor
