/*
 * Drives the export's motion on a fixed tick. Each tick maps its output time to a source time past
 * the in point and the cuts, steps the shared motion springs plus two webcam springs, and places
 * the webcam tile. MotionClock::at runs ticks up to the requested output time and returns the last
 * tick's frame, so its state carries between calls and times must not go back. The first tick
 * starts every spring at rest.
 */
#include "compositor/motion_clock.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tavlet::compositor {

double source_time_at(double output_ms, double in_ms, std::span<const SourceCut> cuts) {
  // Each cut starting at or before the running time adds its length. With in 0, output 1000 and
  // cuts [500, 700) and [1100, 1300), t goes 1000, 1200, 1400.
  double t = in_ms + output_ms;
  for (const SourceCut& cut : cuts) {
    if (cut.start_ms <= t) t += cut.end_ms - cut.start_ms;
    else break;
  }
  return t;
}

WebcamTargets webcam_targets(double zoom, double cx, double cy, const CanvasRect& box) {
  const WebcamLook& W = looks().webcam;
  const double dist = std::hypot(cx - (box.x + box.width / 2), cy - (box.y + box.height / 2));
  // The tile dodges only when the camera's centre is near the tile's centre and the zoom exceeds
  // the minimum; otherwise it is fully shown in place.
  if (dist < W.dodge_reach_per_side * box.width && zoom > W.dodge_min_zoom) return {W.dodge_opacity, W.dodge_slide_px};
  return {1, 0};
}

WebcamPlacement place_webcam(const CanvasRect& box, double opacity, double slide, bool floating, double clock_ms) {
  const WebcamLook& W = looks().webcam;
  const double g = box.width;
  // Amplitude is the larger of a pixel floor and a share of the side. The shadow's top is computed
  // without the bob, so it stays still.
  const double bob = floating ? std::max(W.bob_min_px, W.bob_per_side * g) *
                                    std::sin((2 * std::numbers::pi * clock_ms) / W.bob_period_ms)
                              : 0;
  return {box.x + slide, box.y + bob, box.y + W.float_drop_per_side * g, g, opacity, slide};
}

MotionClock::MotionClock(MotionScene scene, double in_ms, std::vector<SourceCut> cuts)
    : scene_(std::move(scene)),
      in_ms_(in_ms),
      cuts_(std::move(cuts)),
      opacity_(1, looks().motion.webcam_opacity),
      slide_(0, looks().motion.webcam_slide) {
  // The stable sort keeps same-time events in their read order, and track_cursor's binary searches
  // rely on the ascending times.
  std::stable_sort(scene_.events.begin(), scene_.events.end(),
                   [](const MotionEvent& a, const MotionEvent& b) { return a.t < b.t; });
}

MotionInput MotionClock::input(double source_ms, double dt) const {
  MotionInput in;
  in.clock_ms = source_ms;
  in.dt = dt;
  in.scene_start_ms = 0;
  in.scene_duration_ms = scene_.scene_duration_ms;
  in.has_video = true;
  in.events = scene_.events;
  in.keyframes = scene_.keyframes;
  in.untracked = scene_.untracked;
  in.geometry = &scene_.geometry;
  return in;
}

const ClockFrame& MotionClock::at(double output_ms) {
  const double tick_ms = looks().motion.export_tick_ms;
  const CanvasRect& box = scene_.webcam_box;
  // Runs every tick whose time is at or before the output time, and at least one on the first
  // call. With a 1000/60 ms tick, at(50) from the start runs ticks 0 to 3. A repeated time runs
  // none and returns the same frame.
  while (double(tick_) * tick_ms <= output_ms + 1e-6 || !started_) {
    const double source_ms = source_time_at(double(tick_) * tick_ms, in_ms_, cuts_);
    if (tick_ == 0) {
      // The output starts at rest: springs on their first targets.
      settle_motion(state_, input(source_ms, 0));
      last_.motion = step_motion(state_, input(source_ms, 0));
      const WebcamTargets t = webcam_targets(last_.motion.zoom, last_.motion.center_x, last_.motion.center_y, box);
      opacity_.rest_at(t.opacity);
      slide_.rest_at(t.slide);
      last_.webcam = place_webcam(box, t.opacity, t.slide, scene_.webcam_float, source_ms);
    } else {
      last_.motion = step_motion(state_, input(source_ms, tick_ms / 1000));
      const WebcamTargets t = webcam_targets(last_.motion.zoom, last_.motion.center_x, last_.motion.center_y, box);
      opacity_.set_target(t.opacity);
      slide_.set_target(t.slide);
      // The webcam springs step a fixed 1/60 s, apart from export_tick_ms.
      const double opacity = opacity_.update(1.0 / 60);
      const double slide = slide_.update(1.0 / 60);
      last_.webcam = place_webcam(box, opacity, slide, scene_.webcam_float, source_ms);
    }
    last_.source_ms = source_ms;
    started_ = true;
    ++tick_;
  }
  return last_;
}

}  // namespace tavlet::compositor
