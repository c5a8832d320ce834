/*
 * Computes the camera (centre and zoom) and the cursor position for a source time, as pure
 * functions of the compositor's settings. camera_at takes the first zoom keyframe in list order
 * whose window holds t. It splits that window into ramp-in, hold and zoom-out phases and eases
 * between the resting centre, the keyframe's target and the smoothed cursor path.
 * smoothed_cursor_at averages mouse samples with Gaussian weights and falls back to cursor_at,
 * which interpolates between neighbouring samples. Mouse samples must be sorted by timestamp
 * because both cursor functions search them with partition_point.
 */
#include "compositor/camera.h"

#include <algorithm>
#include <cmath>

#include "compositor/frame_math.h"

namespace tavlet::compositor {
namespace {

// Pause after a keyframe's end before the zoom-out starts. keyframe_timing and camera_at drop it
// to 0 when a click or the next keyframe comes in between.
constexpr double kDefaultHoldMs = 1100;
// Half-width of the window of samples that smoothed_cursor_at averages. At 600 ms from t a sample
// weighs exp(-3.72), about 0.024.
constexpr double kSmoothReachMs = 600;
// Denominator of the Gaussian exponent, 2σ² with σ = 220 ms.
constexpr double kSmoothVariance2 = 96800;  // 2 x 220 ms squared

SourcePoint default_centre(const SourceArea& a) { return {a.width / 2, a.height / 2}; }

SourcePoint sample_position(const SourceArea& a, const MouseSample& s) {
  return ratio_to_position(a, s.x, s.y);
}

struct KeyframeTiming {
  double span = 0;
  double ramp = 0;
  double out_start = 0;
  double out_end = 0;
};

// The ramp is 35% of the span, kept within [10, 1600] ms: span 2000 gives 700, span 10000 gives
// 1600. The zoom-out starts after the hold, lasts one ramp and ends no later than the next
// keyframe's start. The result depends on t because the hold can be cut.
KeyframeTiming keyframe_timing(const Compositor& c, size_t i, double t) {
  const auto& frames = c.settings.zoom_keyframes;
  const ZoomKeyframe& k = frames[i];
  const ZoomKeyframe* next = i + 1 < frames.size() ? &frames[i + 1] : nullptr;
  KeyframeTiming out;
  out.span = k.end_ms - k.start_ms;
  out.ramp = std::max(std::min(0.35 * out.span, 1600.0), 10.0);
  double hold = kDefaultHoldMs;
  // A later keyframe or a click after the end cuts the hold short.
  if (t > k.end_ms && ((next && t >= next->start_ms) || has_click_between(c.clicks, k.end_ms, t)))
    hold = 0;
  out.out_start = k.end_ms + hold;
  out.out_end = out.out_start + out.ramp;
  if (next) out.out_end = std::min(out.out_end, next->start_ms);
  return out;
}

// target_x in (0, 1] marks a ratio pair, (0, 0) means the frame's centre, and anything else is
// taken as source pixels. The target is then kept 14% of W and H from the edges: for W = 1920, x
// stays in [268.8, 1651.2].
SourcePoint clamped_target(const SourceArea& a, const ZoomKeyframe& k) {
  SourcePoint target;
  if (k.target_x > 0 && k.target_x <= 1) {
    target = ratio_to_position(a, k.target_x, k.target_y);
  } else if (k.target_x == 0 && k.target_y == 0) {
    target = default_centre(a);
  } else {
    target = {k.target_x, k.target_y};
  }
  const float ax = 0.28f * a.width * 0.5f, ay = 0.28f * a.height * 0.5f;
  target.x = clampf(target.x, ax, a.width - ax);
  target.y = clampf(target.y, ay, a.height - ay);
  return target;
}

SourcePoint lerp(SourcePoint from, SourcePoint to, float e) {
  return {from.x + (to.x - from.x) * e, from.y + (to.y - from.y) * e};
}

// The camera centre during a hold: on the smoothed path, pulled toward the
// real cursor once that nears the edge of the view.
SourcePoint hold_centre(const Compositor& c, const SourceArea& a, const ZoomKeyframe& k, double t) {
  const SourcePoint s = smoothed_cursor_at(c, t);
  const SourcePoint r = cursor_at(c, t);
  const float z1 = std::max(k.target_scale, 1.0f);
  const float hx = std::max(a.width / (2 * z1), 1.0f);
  const float hy = std::max(a.height / (2 * z1), 1.0f);
  // m is the real cursor's distance from the smoothed one as a fraction of the half-view at the
  // keyframe's zoom. W 1920 at zoom 2 gives hx 480, so an offset of 456 gives m 0.95, f 0.67 and a
  // 44% pull toward the real cursor.
  const float m = std::max(std::fabs(r.x - s.x) / hx, std::fabs(r.y - s.y) / hy);
  // The negated test also returns s when m is NaN.
  if (!(m > 0.85f)) return s;
  const float f = clampf((m - 0.85f) / 0.15f, 0.0f, 1.0f);
  return lerp(s, r, f * f);
}

}  // namespace

SourceArea source_area(const Compositor& c) {
  SourceArea a;
  a.width = static_cast<float>(c.source_width);
  a.full_height = static_cast<float>(c.source_height);
  // The crop scales the taskbar height from 1080 rows: a 2160-row source with taskbar 48 loses 96
  // rows, so H = 2064.
  const float crop =
      c.settings.hide_taskbar
          ? static_cast<float>(std::round(double(c.source_height) / 1080.0 * c.settings.taskbar_height))
          : 0.0f;
  a.cropped = crop > 0;
  a.height = std::max(a.full_height - crop, 1.0f);
  return a;
}

SourcePoint ratio_to_position(const SourceArea& a, float rx, float ry) {
  // When cropped, ry is a ratio of the full frame, so y works out to ry times the full height: ry
  // 0.5 of 2160 is 1080 even with H 2064. A point in the cropped strip lands below H.
  const float r = a.cropped ? a.full_height * ry / a.height : ry;
  return {a.width * rx, a.height * r};
}

float camera_ease(float p) {
  if (p <= 0) return 0;
  if (p >= 1) return 1;
  // The divisor is the curve's value at 1, which is 1 - 8.2·e^-7.2 ≈ 0.993878, so the curve meets
  // 1 there. At p = 0.5 it is about 0.88.
  return (1.0f - (1.0f + 7.2f * p) * std::exp(-7.2f * p)) / 0.993878f;
}

CameraState camera_at(const Compositor& c, double t) {
  const SourceArea a = source_area(c);
  const SourcePoint middle = default_centre(a);
  const auto& frames = c.settings.zoom_keyframes;
  const bool with_cursor = !c.settings.mouse_samples.empty();

  // active stays frames.size() if no keyframe covers t. After the break, timing keeps the values
  // of the keyframe found, which the phases below rely on.
  size_t active = frames.size();
  KeyframeTiming timing;
  for (size_t i = 0; i < frames.size(); ++i) {
    timing = keyframe_timing(c, i, t);
    if (frames[i].start_ms <= t && t <= timing.out_end) {
      active = i;
      break;
    }
  }
  if (active == frames.size()) return {middle.x, middle.y, 1};
  const ZoomKeyframe& k = frames[active];
  const SourcePoint target = clamped_target(a, k);

  // Chained zoom: start from the previous keyframe while it still holds.
  SourcePoint c0 = middle;
  float z0 = 1;
  if (active > 0) {
    const ZoomKeyframe& prev = frames[active - 1];
    // If the previous keyframe still holds when this one starts (no click in between, and its end
    // plus hold reaches this start), the ramp begins from its zoom and position instead of from
    // rest.
    const double hold_prev = has_click_between(c.clicks, prev.end_ms, k.start_ms) ? 0 : kDefaultHoldMs;
    if (prev.end_ms + hold_prev >= k.start_ms) {
      z0 = prev.target_scale;
      if (with_cursor) {
        c0 = smoothed_cursor_at(c, k.start_ms);
      } else if (prev.target_x > 0 && prev.target_x <= 1) {
        c0 = {a.width * prev.target_x, a.height * prev.target_y};
      }
    }
  }

  SourcePoint centre;
  float zoom = k.target_scale;
  // A keyframe with zero or negative span jumps straight to its target at full zoom.
  if (timing.span <= 0) {
    centre = target;
  } else if (t < k.start_ms + timing.ramp) {
    const float p = static_cast<float>(clampd((t - k.start_ms) / timing.ramp, 0, 1));
    const float e = camera_ease(p);
    // With a cursor, the ramp heads for where the smoothed cursor will be when the ramp ends, so
    // the hold picks up without a jump.
    const SourcePoint destination = with_cursor ? smoothed_cursor_at(c, k.start_ms + timing.ramp) : target;
    centre = lerp(c0, destination, e);
    zoom = z0 + (k.target_scale - z0) * e;
  } else if (t <= timing.out_start) {
    centre = with_cursor ? hold_centre(c, a, k, t) : target;
  } else {
    // The ease runs backwards: e falls from 1 at out_start to 0 at out_end, bringing centre and
    // zoom back to rest, and tiny values snap to 0. The duration is at least 10 ms.
    const double d = std::max(timing.out_end - timing.out_start, 10.0);
    const float p = static_cast<float>(clampd((t - timing.out_start) / d, 0, 1));
    float e = camera_ease(1 - p);
    if (e < 0.002f) e = 0;
    const SourcePoint anchor = with_cursor ? smoothed_cursor_at(c, timing.out_start) : target;
    centre = lerp(middle, anchor, e);
    zoom = 1 + (k.target_scale - 1) * e;
  }

  // Keep the view inside the source; the zoom itself is not limited.
  const float z2 = std::max(zoom, 1.0f);
  // Only this clamp treats zoom below 1 as 1. At zoom 2 and W 1920 the centre stays in [480,
  // 1440].
  const float half_x = a.width / (2 * z2), half_y = a.height / (2 * z2);
  return {clampf(centre.x, half_x, a.width - half_x), clampf(centre.y, half_y, a.height - half_y), zoom};
}

SourcePoint smoothed_cursor_at(const Compositor& c, double t) {
  const auto& samples = c.settings.mouse_samples;
  const SourceArea a = source_area(c);
  if (samples.empty()) return default_centre(a);
  if (samples.size() == 1) return sample_position(a, samples.front());

  // The scan starts at the last sample at or before t - 600, or at the first sample, so one sample
  // just outside the window is counted as well.
  const double from = t - kSmoothReachMs, to = t + kSmoothReachMs;
  const auto after = std::ranges::partition_point(
      samples, [from](const MouseSample& s) { return s.timestamp_ms <= from; });
  size_t i = after == samples.begin() ? 0 : size_t(after - samples.begin()) - 1;
  double sum_w = 0, sum_x = 0, sum_y = 0;
  for (; i < samples.size() && samples[i].timestamp_ms <= to; ++i) {
    const double dt = samples[i].timestamp_ms - t;
    const double w = std::exp(-(dt * dt) / kSmoothVariance2);
    sum_w += w;
    sum_x += w * double(samples[i].x);
    sum_y += w * double(samples[i].y);
  }
  // When the weights are negligible (all samples far from t) or NaN, the plain interpolated cursor
  // is used.
  if (!(sum_w > 0.000001)) return cursor_at(c, t);
  // Ratios are averaged first and only then turned into pixels.
  return ratio_to_position(a, static_cast<float>(sum_x / sum_w), static_cast<float>(sum_y / sum_w));
}

SourcePoint cursor_at(const Compositor& c, double t) {
  const auto& samples = c.settings.mouse_samples;
  const SourceArea a = source_area(c);
  if (samples.empty()) return default_centre(a);
  if (samples.size() == 1 || t <= samples.front().timestamp_ms) return sample_position(a, samples.front());
  if (t > samples.back().timestamp_ms) return sample_position(a, samples.back());

  // The last sample (all but the last considered) at or before t, and the next.
  const auto head = std::span(samples).first(samples.size() - 1);
  const auto after = std::ranges::partition_point(
      head, [t](const MouseSample& s) { return s.timestamp_ms <= t; });
  const size_t ia = after == head.begin() ? 0 : size_t(after - head.begin()) - 1;
  const MouseSample& sa = samples[ia];
  const MouseSample& sb = samples[ia + 1];

  const double gap = sb.timestamp_ms - sa.timestamp_ms;
  // Two samples at the same timestamp give a's position.
  if (gap <= 0.0001) return sample_position(a, sa);
  // Movement takes at most the last 100 ms before b. With a at 0 ms and b at 1000 ms, the cursor
  // rests until 900 and is halfway at 950.
  const double g = std::min(gap, 100.0);
  const double move_start = sb.timestamp_ms - g;
  // The cursor rests where it was sampled until the last stretch before b.
  if (t < move_start) return sample_position(a, sa);
  const float p = static_cast<float>(clampd((t - move_start) / g, 0, 1));
  return ratio_to_position(a, sa.x + (sb.x - sa.x) * p, sa.y + (sb.y - sa.y) * p);
}

}  // namespace tavlet::compositor
