#pragma once
// Smart-trim analysis: the recording's audio in 20 ms windows, each voice or
// silence by loudness, silent windows with a busy mouse told apart from idle
// ones, turned into keep / accelerate / cut segments that cover the recording
// from 0 to its end without gaps. Pure computation.
#include <cstdint>
#include <span>
#include <vector>

namespace tavlet::smart_trim {

struct MouseActivitySample {
  uint64_t timestamp_ms = 0;
  int32_t x = 0;
  int32_t y = 0;
  bool pressed = false;  // a button went down at this moment
};

struct SmartTrimParams {
  uint64_t min_silence_duration_ms = 400;
  uint64_t padding_before_ms = 120;
  uint64_t padding_after_ms = 120;
  uint64_t analysis_window_ms = 20;
  float silence_threshold_db = -38.0f;
  float mouse_speed_threshold_px_per_sec = 80.0f;
  float acceleration_factor = 4.0f;
  bool cut_active_mouse_silence = false;
};

enum class TrimSegmentKind { Keep, Accelerate, Cut };

struct TrimSegment {
  TrimSegmentKind kind = TrimSegmentKind::Cut;
  float acceleration_factor = 0;  // Accelerate only
  uint64_t start_ms = 0;
  uint64_t end_ms = 0;

  uint64_t length_ms() const { return end_ms > start_ms ? end_ms - start_ms : 0; }
  bool same_kind(const TrimSegment& other) const {
    return kind == other.kind && (kind != TrimSegmentKind::Accelerate || acceleration_factor == other.acceleration_factor);
  }
  bool operator==(const TrimSegment&) const = default;
};

// The voice/silence verdict of each analysis window, from 16-bit values that
// arrive in pieces of any size (an eight-hour recording is never held whole).
// Window i holds the interleaved values from i x m x c up to (i + 1) x m x c,
// m being the frames of one window; a trailing partial frame is not counted.
class WindowLoudness {
 public:
  WindowLoudness(uint32_t sample_rate_hz, uint16_t channels, const SmartTrimParams& params);
  // False when a window holds no frame (a rate below 50 Hz): nothing to measure.
  bool usable() const { return values_per_window_ > 0; }
  void push(std::span<const int16_t> values);
  // One entry per window: 1 for voice, 0 for silence.
  std::vector<uint8_t> finish();

 private:
  uint64_t values_per_window_ = 0;
  uint64_t channels_ = 1;
  float threshold_db_ = 0;
  uint64_t values_seen_ = 0;
  uint64_t in_window_ = 0;   // values of the current window so far
  int64_t sum_squares_ = 0;  // of the current window
  std::vector<uint8_t> voice_;
};

// The segments from the windows' verdicts (see compute_trim_segments).
std::vector<TrimSegment> segments_from_windows(const std::vector<uint8_t>& voice, uint64_t total_ms,
                                               std::span<const MouseActivitySample> mouse,
                                               const SmartTrimParams& params);

// `samples` are interleaved 16-bit values of `channels` channels (0 counts as 1).
std::vector<TrimSegment> compute_trim_segments(std::span<const int16_t> samples, uint32_t sample_rate_hz,
                                               uint16_t channels, uint64_t total_ms,
                                               std::span<const MouseActivitySample> mouse,
                                               const SmartTrimParams& params);

// Whether the mouse was pressed in, or just before, [start_ms, end_ms], or moved
// faster than the threshold during it. `mouse` is ascending by time.
bool mouse_active_between(std::span<const MouseActivitySample> mouse, uint64_t start_ms, uint64_t end_ms,
                          float speed_threshold_px_per_sec);

}  // namespace tavlet::smart_trim
