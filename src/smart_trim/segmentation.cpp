/*
 * Turns 16-bit audio into a timeline of Keep, Accelerate and Cut segments that covers 0 to
 * total_ms. WindowLoudness folds pushed values into fixed-length windows and marks a window voiced
 * when its RMS level reaches the threshold; push may be called any number of times before one
 * finish. segments_from_windows maps each window to Keep when voiced, to Accelerate when silent
 * but the mouse was active (unless cut_active_mouse_silence), and to Cut otherwise. It then pads
 * the Keep runs, absorbs short silences, merges touching neighbours and fills every gap with Cut.
 */
#include "smart_trim/segmentation.h"

#include <algorithm>
#include <cmath>

namespace tavlet::smart_trim {
namespace {

uint64_t saturating_add(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }
uint64_t saturating_sub(uint64_t a, uint64_t b) { return a > b ? a - b : 0; }

TrimSegment make(TrimSegmentKind kind, float factor, uint64_t start, uint64_t end) {
  return TrimSegment{kind, kind == TrimSegmentKind::Accelerate ? factor : 0.0f, start, end};
}

bool is_voice(int64_t sum_squares, uint64_t count, float threshold_db) {
  if (count == 0) return false;
  const double rms = std::sqrt(static_cast<double>(sum_squares) / static_cast<double>(count));
  if (rms < 1.0) return false;
  const float level_db = static_cast<float>(20.0 * std::log10(rms / 32768.0));
  // A level equal to the threshold counts as voice: an RMS of 328 is 20 * log10(328 / 32768),
  // about -39.99 dB, which is voiced against -40.
  return !(level_db < threshold_db);
}

// Each Keep starts up to padding earlier, but never before the middle of the segment in front,
// which is shortened to meet it: Cut 0-1000 and Keep 1000-2000 with padding 300 give Cut 0-700 and
// Keep 700-2000; with padding 800 the start stops at 500.
void pad_before(std::vector<TrimSegment>& segs, uint64_t padding) {
  if (segs.empty()) return;
  if (segs[0].kind == TrimSegmentKind::Keep) segs[0].start_ms = saturating_sub(segs[0].start_ms, padding);
  for (size_t k = 1; k < segs.size(); ++k) {
    if (segs[k].kind != TrimSegmentKind::Keep) continue;
    TrimSegment& p = segs[k - 1];
    const uint64_t mid = p.start_ms + p.length_ms() / 2;
    const uint64_t s = std::max(saturating_sub(segs[k].start_ms, padding), mid);
    p.end_ms = std::min(p.end_ms, s);
    segs[k].start_ms = s;
  }
}

// Each Keep ends up to padding later, capped at total_ms, and never past the middle of the segment
// after it, whose start moves up to meet it: Keep 0-1000 and Cut 1000-2000 with padding 300 give
// Keep 0-1300 and Cut 1300-2000.
void pad_after(std::vector<TrimSegment>& segs, uint64_t padding, uint64_t total_ms) {
  for (size_t k = 0; k < segs.size(); ++k) {
    if (segs[k].kind != TrimSegmentKind::Keep) continue;
    uint64_t e = std::min(saturating_add(segs[k].end_ms, padding), total_ms);
    if (k + 1 == segs.size()) {
      segs[k].end_ms = e;
      continue;
    }
    TrimSegment& q = segs[k + 1];
    const uint64_t mid = saturating_sub(q.end_ms, q.length_ms() / 2);
    e = mid <= q.start_ms ? q.start_ms : std::min(std::max(e, q.start_ms), mid);
    q.start_ms = std::max(q.start_ms, e);
    segs[k].end_ms = e;
  }
}

// A non-Keep shorter than min_silence_ms is folded away: after a Keep it extends that Keep, before
// a Keep (or at the start, ahead of one) it becomes Keep, and a short Cut after an Accelerate
// joins the Accelerate; any other short one stays.
std::vector<TrimSegment> absorb_short_silences(const std::vector<TrimSegment>& segs, uint64_t min_silence_ms) {
  std::vector<TrimSegment> out;
  out.reserve(segs.size());
  for (size_t i = 0; i < segs.size(); ++i) {
    const TrimSegment& x = segs[i];
    const bool next_is_keep = i + 1 < segs.size() && segs[i + 1].kind == TrimSegmentKind::Keep;
    if (x.kind == TrimSegmentKind::Keep || x.length_ms() >= min_silence_ms) {
      out.push_back(x);
    } else if (out.empty()) {
      out.push_back(next_is_keep ? make(TrimSegmentKind::Keep, 0, x.start_ms, x.end_ms) : x);
    } else if (TrimSegment& p = out.back(); p.kind == TrimSegmentKind::Keep) {
      // Keep 0-1000, Cut 1000-1200 and Keep 1200-3000 with a 500 ms minimum leave Keep 0-1200 and
      // Keep 1200-3000 here; compact can then join them into one.
      p.end_ms = x.end_ms;
    } else if (next_is_keep) {
      out.push_back(make(TrimSegmentKind::Keep, 0, x.start_ms, x.end_ms));
    } else if (x.kind == TrimSegmentKind::Cut && p.kind == TrimSegmentKind::Accelerate) {
      p.end_ms = x.end_ms;
    } else {
      out.push_back(x);
    }
  }
  return out;
}

std::vector<TrimSegment> compact(const std::vector<TrimSegment>& segs) {
  std::vector<TrimSegment> out;
  out.reserve(segs.size());
  for (const TrimSegment& s : segs) {
    if (s.start_ms >= s.end_ms) continue;
    if (!out.empty() && out.back().same_kind(s) && out.back().end_ms == s.start_ms) {
      out.back().end_ms = s.end_ms;
    } else {
      out.push_back(s);
    }
  }
  return out;
}

// The result always starts at 0 and ends exactly at total_ms: gaps before, between and after the
// segments become Cut, and a last segment reaching past total_ms is cut back to it.
std::vector<TrimSegment> fill_gaps(const std::vector<TrimSegment>& segs, uint64_t total_ms) {
  if (segs.empty()) return {make(TrimSegmentKind::Cut, 0, 0, total_ms)};
  std::vector<TrimSegment> out;
  out.reserve(segs.size() * 2 + 2);
  if (segs.front().start_ms != 0) out.push_back(make(TrimSegmentKind::Cut, 0, 0, segs.front().start_ms));
  for (size_t i = 0; i < segs.size(); ++i) {
    if (i > 0 && segs[i - 1].end_ms < segs[i].start_ms) {
      out.push_back(make(TrimSegmentKind::Cut, 0, segs[i - 1].end_ms, segs[i].start_ms));
    }
    out.push_back(segs[i]);
  }
  if (out.back().end_ms < total_ms) {
    out.push_back(make(TrimSegmentKind::Cut, 0, out.back().end_ms, total_ms));
  } else {
    out.back().end_ms = total_ms;
  }
  return out;
}

}  // namespace

bool mouse_active_between(std::span<const MouseActivitySample> mouse, uint64_t start_ms, uint64_t end_ms,
                          float speed_threshold_px_per_sec) {
  if (start_ms >= end_ms || mouse.empty()) return false;
  const size_t d = static_cast<size_t>(
      std::partition_point(mouse.begin(), mouse.end(), [&](const auto& s) { return s.timestamp_ms < start_ms; }) -
      mouse.begin());
  for (size_t i = d; i < mouse.size() && mouse[i].timestamp_ms <= end_ms; ++i) {
    if (mouse[i].pressed) return true;
  }
  // A press held from the last sample before the window counts as activity inside it.
  if (d > 0 && mouse[d - 1].pressed) return true;
  for (size_t j = d > 0 ? d - 1 : 0; j + 1 < mouse.size(); ++j) {
    const auto& a = mouse[j];
    const auto& b = mouse[j + 1];
    if (a.timestamp_ms >= end_ms) return false;
    // Only pairs whose interval overlaps the window are measured, and two equal timestamps never
    // pass this test, so the division below never sees zero; moving (30, 40) px in 100 ms is 500
    // px/s.
    if (std::max(start_ms, a.timestamp_ms) < std::min(b.timestamp_ms, end_ms)) {
      const double dx = static_cast<double>(b.x) - a.x;
      const double dy = static_cast<double>(b.y) - a.y;
      const double speed = std::sqrt(dx * dx + dy * dy) / static_cast<double>(b.timestamp_ms - a.timestamp_ms) * 1000.0;
      if (speed > speed_threshold_px_per_sec) return true;
    }
  }
  return false;
}

WindowLoudness::WindowLoudness(uint32_t sample_rate_hz, uint16_t channels, const SmartTrimParams& params)
    : channels_(std::max<uint64_t>(channels, 1)), threshold_db_(params.silence_threshold_db) {
  // A channel count of 0 is taken as 1; 48000 Hz, 20 ms windows and 2 channels give 960 frames, or
  // 1920 values, per window.
  values_per_window_ = static_cast<uint64_t>(sample_rate_hz) * params.analysis_window_ms / 1000 * channels_;
}

void WindowLoudness::push(std::span<const int16_t> values) {
  if (!usable()) return;
  for (int16_t v : values) {
    sum_squares_ += static_cast<int64_t>(v) * v;
    // Window boundaries fall on exact value counts and partial sums carry over between calls, so
    // how the stream is split into pieces does not change the windows.
    if (++in_window_ == values_per_window_) {
      voice_.push_back(is_voice(sum_squares_, in_window_, threshold_db_) ? 1 : 0);
      in_window_ = 0;
      sum_squares_ = 0;
    }
  }
  values_seen_ += values.size();
}

std::vector<uint8_t> WindowLoudness::finish() {
  if (!usable()) return {};
  const uint64_t frames = values_seen_ / channels_;
  const uint64_t frames_per_window = values_per_window_ / channels_;
  // With 960 frames per window and 2 channels, 2500 values are 1250 frames, which is two windows,
  // and the 580 leftover values form the second; 1921 values are 960 frames, one window, and the
  // stray value is dropped.
  const uint64_t windows = (frames + frames_per_window - 1) / frames_per_window;
  // The last window runs to the last value; values of a partial frame that
  // would start a window of their own belong to none.
  if (in_window_ > 0 && voice_.size() < windows) {
    voice_.push_back(is_voice(sum_squares_, in_window_, threshold_db_) ? 1 : 0);
  }
  in_window_ = 0;
  sum_squares_ = 0;
  return std::move(voice_);
}

std::vector<TrimSegment> segments_from_windows(const std::vector<uint8_t>& voice, uint64_t total_ms,
                                               std::span<const MouseActivitySample> mouse,
                                               const SmartTrimParams& params) {
  const uint64_t window_ms = params.analysis_window_ms;
  if (voice.empty()) return {make(TrimSegmentKind::Cut, 0, 0, total_ms)};
  std::vector<TrimSegment> runs;
  runs.reserve(64);
  for (uint64_t i = 0; i < voice.size(); ++i) {
    const uint64_t start = i * window_ms;
    const uint64_t end = std::min(total_ms, start + window_ms);
    TrimSegment window;
    if (voice[i]) {
      window = make(TrimSegmentKind::Keep, 0, start, end);
    } else if (!params.cut_active_mouse_silence &&
               mouse_active_between(mouse, start, end, params.mouse_speed_threshold_px_per_sec)) {
      window = make(TrimSegmentKind::Accelerate, params.acceleration_factor, start, end);
    } else {
      window = make(TrimSegmentKind::Cut, 0, start, end);
    }
    if (!runs.empty() && runs.back().same_kind(window) && runs.back().end_ms == window.start_ms) {
      runs.back().end_ms = window.end_ms;
    } else {
      runs.push_back(window);
    }
  }
  if (params.padding_before_ms > 0) pad_before(runs, params.padding_before_ms);
  if (params.padding_after_ms > 0) pad_after(runs, params.padding_after_ms, total_ms);
  return fill_gaps(compact(absorb_short_silences(runs, params.min_silence_duration_ms)), total_ms);
}

std::vector<TrimSegment> compute_trim_segments(std::span<const int16_t> samples, uint32_t sample_rate_hz,
                                               uint16_t channels, uint64_t total_ms,
                                               std::span<const MouseActivitySample> mouse,
                                               const SmartTrimParams& params) {
  WindowLoudness loudness(sample_rate_hz, channels, params);
  if (samples.empty() || !loudness.usable()) return {make(TrimSegmentKind::Cut, 0, 0, total_ms)};
  loudness.push(samples);
  return segments_from_windows(loudness.finish(), total_ms, mouse, params);
}

}  // namespace tavlet::smart_trim
