/*
 * Turns a time on the project axis into the cursor's place, typing, click and keystroke state,
 * plus a camera aim, then eases the camera and cursor through damped springs. track_cursor
 * binary-searches the time-sorted events of the scene and reads the events around the clock.
 * camera_target picks the first zoom keyframe covering the clock. step_motion feeds both into the
 * springs held in MotionState, while settle_motion puts those springs at rest on the same targets.
 * MotionState keeps the last shown point, so a frame without a positioned event holds the cursor
 * where it was.
 */
#include "compositor/motion.h"

#include <algorithm>
#include <cmath>

namespace tavlet::compositor {
namespace {

using Events = std::span<const MotionEvent>;

// First index in [from, to) whose time is not below t.
size_t lower_bound(Events e, double t, size_t from, size_t to) {
  // Keeps every index below `from` under t and every index at or after `to` not under t. For times
  // {0, 10, 10, 20} and t = 10 it returns 1.
  while (from < to) {
    const size_t mid = (from + to) / 2;
    if (e[mid].t < t) from = mid + 1;
    else to = mid;
  }
  return from;
}

// First index in [from, to) whose time is above t.
size_t upper_bound(Events e, double t, size_t from, size_t to) {
  // Same search with <=, so equal times are passed over. For times {0, 10, 10, 20} and t = 10 it
  // returns 3, one past the last event at t.
  while (from < to) {
    const size_t mid = (from + to) / 2;
    if (e[mid].t <= t) from = mid + 1;
    else to = mid;
  }
  return from;
}

const std::string* keystroke_at(Events e, double t, size_t lo, size_t hi) {
  const double show = looks().defaults.keystroke_show_ms;
  // Walks back from the last event at or before t. `j-- > lo` ends the loop at lo without wrapping
  // the unsigned index. The newest non-empty shortcut younger than the show window wins. With a
  // 1000 ms window at t = 2500, an event at 1600 counts and one at 1500 ends the search.
  for (size_t j = upper_bound(e, t, lo, hi); j-- > lo;) {
    if (t - e[j].t >= show) break;
    if (!e[j].shortcut.empty()) return &e[j].shortcut;
  }
  return nullptr;
}

CanvasPoint centre_of(const CanvasRect& r) { return {r.x + r.width / 2, r.y + r.height / 2}; }

}  // namespace

// Factors outside (0, 0.9) leave the ratio unchanged. With factor 0.1, ratio 0.45 maps to 0.5.
double map_ratio_y(double ratio, double tb) { return tb > 0 && tb < 0.9 ? ratio / (1 - tb) : ratio; }

CanvasPoint recording_point(double rx, double ry, const MotionGeometry& g) {
  const CanvasRect& r = g.recording;
  return {r.x + rx * r.width, r.y + map_ratio_y(ry, g.taskbar_factor) * r.height};
}

Spring::Spring(double initial, const SpringConstants& c) : current(initial), target(initial), velocity(0), c_(c) {}

// Semi-implicit Euler: velocity takes the new acceleration first, and position moves by the
// updated velocity. With stiffness 100, damping 10, mass 1, current 0, target 1 and dt 0.01,
// velocity becomes 1 and current 0.01.
double Spring::update(double dt) {
  const double spring_force = -c_.stiffness * (current - target);
  const double damping_force = -c_.damping * velocity;
  const double acceleration = (spring_force + damping_force) / c_.mass;
  velocity += acceleration * dt;
  current += velocity * dt;
  return current;
}

void Spring::rest_at(double value) {
  current = target = value;
  velocity = 0;
}

CursorSpring::CursorSpring(double x0, double y0)
    : x(x0, looks().motion.cursor_position), y(y0, looks().motion.cursor_position), scale(1, looks().motion.cursor_scale) {}

// Each axis is checked on its own, so a finite x still moves when y is NaN.
void CursorSpring::set_position(double px, double py) {
  if (std::isfinite(px)) x.set_target(px);
  if (std::isfinite(py)) y.set_target(py);
}

// Either component non-finite drops the whole jump and leaves both springs as they were.
void CursorSpring::jump_to(double px, double py) {
  if (!std::isfinite(px) || !std::isfinite(py)) return;
  x.rest_at(px);
  y.rest_at(py);
}

// Only counts the pulse; its end time is fixed by the next update on the springs' clock.
void CursorSpring::trigger_click_pulse() {
  is_clicked = true;
  scale.set_target(looks().motion.pulse_scale);
  ++started_;
}

CursorSpringState CursorSpring::update(double dt) {
  const MotionLook& M = looks().motion;
  // A non-finite or non-positive dt becomes 0: the clock stands still, no sub-step runs and the
  // springs do not move.
  const double step = std::isfinite(dt) && dt > 0 ? dt : 0;
  time_s_ += step;
  // End times are appended at a clock that never goes back, so ends_ stays ascending and only its
  // front needs checking.
  for (; started_ > 0; --started_) ends_.push_back(time_s_ + M.pulse_ms / 1000);
  // The 1e-9 tolerance ends a pulse on the tick that reaches its end despite rounding in the
  // summed clock. Each expired pulse sends the scale back toward 1.
  while (!ends_.empty() && ends_.front() <= time_s_ + 1e-9) {
    ends_.erase(ends_.begin());
    scale.set_target(1);
    is_clicked = false;
  }
  // Example: a step of 1/60 s with a 0.005 s limit gives 4 sub-steps of about 0.00417 s. A zero
  // step gives none.
  const double count = std::ceil(step / M.cursor_max_substep_s);
  for (int i = 0; i < int(count); ++i) {
    x.update(step / count);
    y.update(step / count);
  }
  // Stepped once over the whole step, without sub-steps.
  scale.update(step);
  const double speed = std::hypot(x.velocity, y.velocity);
  // Swelling waits until no pulse is active. Between swell_slow and swell_fast the scale target is
  // left as it was, so the size does not flicker near one threshold.
  if (!is_clicked) {
    if (speed > M.swell_fast) scale.set_target(std::min(M.swell_max, 1 + speed / M.swell_px_per_scale));
    else if (speed < M.swell_slow) scale.set_target(1);
  }
  return {x.current, y.current, scale.current, speed};
}

MotionState::MotionState()
    : zoom(1, looks().motion.camera_zoom),
      center_x(looks().canvas_width / 2, looks().motion.camera_center),
      center_y(looks().canvas_height / 2, looks().motion.camera_center),
      cursor(640, 360) {}

CursorTrack track_cursor(const MotionInput& in, std::optional<CanvasPoint> last_point) {
  const MotionLook& M = looks().motion;
  const MotionGeometry& g = *in.geometry;
  const Events e = in.events;
  const double t = in.clock_ms;
  CursorTrack track;
  // A hidden track still carries a point: the last shown one, or else the content's centre.
  track.point = last_point.value_or(centre_of(g.content));
  // [lo, hi) holds the events timed within [scene start, scene start + duration).
  const size_t lo = lower_bound(e, in.scene_start_ms, 0, e.size());
  const size_t hi = lower_bound(e, in.scene_start_ms + in.scene_duration_ms, lo, e.size());
  if (!in.has_video || hi <= lo) return track;
  // The recorded input belongs to the recording: a clip joined onto it has
  // none, so nothing of the pointer is drawn over it.
  for (const UntrackedSpan& span : in.untracked) {
    if (t >= span.start_ms && t < span.end_ms) return track;
  }
  track.shown = true;

  // i: the last event at or before t; lo - 1 (as a signed index) before the first.
  const int64_t i = int64_t(upper_bound(e, t, lo, hi)) - 1;
  const int64_t next = i + 1;
  const int64_t L = int64_t(lo), H = int64_t(hi);

  // Looks back over at most typing_back_events + 1 events. The first key event found decides, by
  // its age alone.
  for (int64_t j = i; j >= L && j >= i - M.typing_back_events; --j) {
    if (e[j].key) {
      track.typing = t - e[j].t < M.typing_back_ms;
      break;
    }
  }
  if (!track.typing) {
    for (int64_t j = next; j < H && j <= next + M.typing_ahead_events; ++j) {
      if (e[j].key) {
        track.typing = e[j].t - t < M.typing_ahead_ms;
        break;
      }
    }
  }

  // prev and after are the nearest positioned events at or before t and after it, within the
  // scene.
  int64_t prev = -1, after = -1;
  for (int64_t j = i; j >= L; --j)
    if (e[j].positioned) { prev = j; break; }
  for (int64_t j = i + 1; j < H; ++j)
    if (e[j].positioned) { after = j; break; }

  if (prev >= 0) {
    double rx = e[prev].x, ry = e[prev].y;
    if (after >= 0) {
      const double tp = e[prev].t, tn = e[after].t;
      if (tp <= tn) {
        // Over the last w ms before the next positioned event, the point moves linearly toward it.
        // With points at 0 and 1000 and a 200 ms glide, t = 900 gives u = 0.5. A gap shorter than
        // the glide glides throughout.
        const double w = std::min(tn - tp, M.glide_ms);
        if (!track.typing && w > 0 && t >= tn - w) {
          const double u = std::min(1.0, std::max(0.0, (t - (tn - w)) / w));
          rx = rx + (e[after].x - rx) * u;
          ry = ry + (e[after].y - ry) * u;
        }
        // The newest click, press or release, among the last click_hold_events + 1 events pins the
        // point on prev while it is younger than click_hold_ms.
        for (int64_t j = i; j >= L && j >= i - M.click_hold_events; --j) {
          if (e[j].click != MotionEvent::Click::None) {
            const double age = t - e[j].t;
            if (age >= 0 && age < M.click_hold_ms) {
              rx = e[prev].x;
              ry = e[prev].y;
            }
            break;
          }
        }
      }
    }
    track.point = recording_point(rx, ry, g);
  }

  // Release events are passed over; only the newest press decides. With a 480 ms duration and age
  // 120, progress is 0.25.
  for (int64_t j = i; j >= L && j >= i - M.click_events; --j) {
    if (e[j].click == MotionEvent::Click::Press) {
      const double age = t - e[j].t;
      if (age <= g.click_duration_ms) {
        track.click_active = true;
        track.click_progress = age / g.click_duration_ms;
        track.press_ms = e[j].t;
      }
      break;
    }
  }
  // The pointer stays valid only as long as the span of events does.
  track.keystroke = keystroke_at(e, t, lo, hi);
  return track;
}

CameraTarget camera_target(const MotionInput& in, CanvasPoint cursor, bool typing) {
  const Looks& L = looks();
  const MotionGeometry& g = *in.geometry;
  const CanvasRect& c = g.content;
  const double t = in.clock_ms;
  const double scene_end = in.scene_start_ms + in.scene_duration_ms;
  // The first keyframe that starts inside the scene and covers t, both ends inclusive, decides;
  // any later ones are not read.
  for (const MotionKeyframe& kf : in.keyframes) {
    const double start = kf.time_ms;
    if (start < in.scene_start_ms || start >= scene_end) continue;
    const double length = kf.duration_ms > 0 ? kf.duration_ms : L.defaults.keyframe_duration_ms;
    if (t < start || t > start + length) continue;
    const double zoom = kf.zoom;
    if (!kf.has_focal) return {zoom, cursor.x, cursor.y};
    const CanvasPoint f = recording_point(kf.focal_x, kf.focal_y, g);
    if (typing) return {zoom, f.x, f.y};
    const double dist = std::hypot(cursor.x - f.x, cursor.y - f.y);
    // Within the dead zone the camera stays on the focal point. Beyond it, the camera shifts
    // toward the cursor, reaching it over the ramp. With width 1000, dead 0.1 and ramp 0.2, a
    // distance of 200 gives k = 0.5.
    const double dead = L.motion.follow_dead_zone * c.width;
    if (dist < dead) return {zoom, f.x, f.y};
    const double k = std::min(1.0, (dist - dead) / (L.motion.follow_ramp * c.width));
    return {zoom, f.x + (cursor.x - f.x) * k, f.y + (cursor.y - f.y) * k};
  }
  // No covering keyframe: no zoom, aimed at the content's centre.
  const CanvasPoint centre = centre_of(c);
  return {1, centre.x, centre.y};
}

MotionFrame step_motion(MotionState& state, const MotionInput& in) {
  const CursorTrack track = track_cursor(in, state.last_point);
  // Only a shown point is remembered, so a hidden stretch leaves the earlier one in place.
  if (track.shown) state.last_point = track.point;
  // A press stays active over many frames; comparing its time with the last pulsed one pulses it
  // once.
  if (track.press_ms && track.press_ms != state.last_pulsed_press_ms) {
    state.last_pulsed_press_ms = track.press_ms;
    state.cursor.trigger_click_pulse();
  }
  state.cursor.set_position(track.point.x, track.point.y);
  MotionFrame f;
  // Only the cursor's scale is taken from its springs. The drawn point and the camera's aim both
  // use the unsprung track point.
  f.cursor_scale = state.cursor.update(in.dt).scale;
  const CameraTarget target = camera_target(in, track.point, track.typing);
  state.zoom.set_target(target.zoom);
  state.center_x.set_target(target.center_x);
  state.center_y.set_target(target.center_y);
  f.zoom = state.zoom.update(in.dt);
  f.center_x = state.center_x.update(in.dt);
  f.center_y = state.center_y.update(in.dt);
  f.cursor = track.point;
  f.cursor_shown = track.shown;
  f.typing = track.typing;
  f.click_active = track.click_active;
  f.click_progress = track.click_progress;
  f.keystroke = track.keystroke;
  return f;
}

// Leaves last_point, the pulse bookkeeping and the cursor scale as they are.
void settle_motion(MotionState& state, const MotionInput& in) {
  const CursorTrack track = track_cursor(in, state.last_point);
  const CameraTarget target = camera_target(in, track.point, track.typing);
  state.zoom.rest_at(target.zoom);
  state.center_x.rest_at(target.center_x);
  state.center_y.rest_at(target.center_y);
  state.cursor.jump_to(track.point.x, track.point.y);
}

}  // namespace tavlet::compositor
