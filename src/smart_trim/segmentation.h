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
