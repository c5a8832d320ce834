#pragma once
// The export's motion clock: the preview's springs stepped at its fixed export
// tick (1000/60 ms) from the start of the output, each tick at the source time
// that its output time shows (the in point, plus the output time, plus the cut
// time before it), and sampled at each output frame's time. The preview's
// export clock does the same, so both draw one motion.
#include <optional>
#include <span>
#include <vector>

#include "compositor/motion.h"

namespace tavlet::compositor {

// A removed range of source time, start inclusive, end exclusive.
struct SourceCut {
  double start_ms = 0, end_ms = 0;
};

// The source time that output time `output_ms` shows; `cuts` sorted and merged.
double source_time_at(double output_ms, double in_ms, std::span<const SourceCut> cuts);

// Where the webcam tile is drawn at a tick, canvas pixels.
struct WebcamPlacement {
  double x = 0, y = 0;
  double shadow_y = 0;  // top of the floating look's shadow, which does not bob
  double side = 0;
  double opacity = 1;
  double slide = 0;
};

// The webcam's fade and slide targets for a camera; the floating look's bob.
struct WebcamTargets {
  double opacity = 1, slide = 0;
};
WebcamTargets webcam_targets(double zoom, double center_x, double center_y, const CanvasRect& box);
WebcamPlacement place_webcam(const CanvasRect& box, double opacity, double slide, bool floating, double clock_ms);

struct ClockFrame {
  MotionFrame motion;
  double source_ms = 0;
  WebcamPlacement webcam;
};

struct MotionScene {
  std::vector<MotionEvent> events;  // sorted by time on reading
  std::vector<MotionKeyframe> keyframes;
  std::vector<UntrackedSpan> untracked;
  MotionGeometry geometry;
  double scene_duration_ms = 0;
  CanvasRect webcam_box;            // the tile at rest
  bool webcam_float = false;
};

class MotionClock {
 public:
  MotionClock(MotionScene scene, double in_ms, std::vector<SourceCut> cuts);
  // The frame at an output time; times must not go back.
  const ClockFrame& at(double output_ms);
  const MotionScene& scene() const { return scene_; }

 private:
  MotionInput input(double source_ms, double dt) const;

  MotionScene scene_;
  double in_ms_;
  std::vector<SourceCut> cuts_;
  MotionState state_;
  Spring opacity_, slide_;
  uint64_t tick_ = 0;
  bool started_ = false;
  ClockFrame last_;
};

}  // namespace tavlet::compositor
