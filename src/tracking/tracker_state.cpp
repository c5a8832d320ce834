#include "tracking/tracker_state.h"

#include <cstdlib>

namespace tavlet::tracking {
namespace {

uint64_t saturating_sub(uint64_t a, uint64_t b) { return a > b ? a - b : 0; }

float clamped_ratio(int32_t value, int32_t origin, int32_t extent) {
  if (extent <= 0) return 0.5f;
  const float ratio = static_cast<float>(value - origin) / static_cast<float>(extent);
  return ratio < 0.0f ? 0.0f : (ratio > 1.0f ? 1.0f : ratio);
}

}  // namespace

InputTrackerState::InputTrackerState(platform::DesktopSize desktop, uint64_t now_ns)
    : start_instant_ns(now_ns), region_{0, 0, desktop.width_px, desktop.height_px} {}

void InputTrackerState::begin(uint64_t start_time, uint64_t now_ns) {
  is_recording = true;
  is_paused = false;
  total_paused_ns = 0;
  pause_started_ns = 0;
  start_time_ns = start_time;
  start_instant_ns = now_ns;
  {
    std::lock_guard lock(events_mutex_);
    events_.clear();
  }
  last_scroll_ms = 0;
}

void InputTrackerState::pause(uint64_t now_ns) {
  // A second pause keeps the first one's start.
  if (!is_paused.exchange(true)) pause_started_ns = now_ns;
}

void InputTrackerState::settle_pause(uint64_t now_ns) {
  const uint64_t began = pause_started_ns.exchange(0);
  if (began != 0) total_paused_ns += saturating_sub(now_ns, began);
}

void InputTrackerState::resume(uint64_t now_ns) {
  // The pause's length is counted before the flag clears: the hook thread
  // records the moment it sees the flag clear, and must not stamp that event
  // as if the pause had been recorded. Pause and resume come from the command
  // threads one at a time, so the flag cannot change in between.
  if (!is_paused.load()) return;
  settle_pause(now_ns);
  is_paused = false;
}

void InputTrackerState::end(uint64_t now_ns) {
  // A recording stopped while paused ends with its last pause counted.
  if (is_paused.load()) settle_pause(now_ns);
  is_paused = false;
  is_recording = false;
}

uint64_t InputTrackerState::event_timestamp_ms(uint64_t now_ns) const {
  const uint64_t start = start_time_ns;
  if (start == 0) return saturating_sub(now_ns, start_instant_ns) / 1'000'000;
  return saturating_sub(saturating_sub(now_ns, start), total_paused_ns) / 1'000'000;
}

std::pair<float, float> InputTrackerState::position_ratios(int32_t x, int32_t y) const {
  const platform::MonitorRect region = capture_region();
  const int32_t width = std::abs(region.right - region.left);
  const int32_t height = std::abs(region.bottom - region.top);
  return {clamped_ratio(x, region.left, width), clamped_ratio(y, region.top, height)};
}

void InputTrackerState::set_capture_region(platform::MonitorRect region) {
  std::lock_guard lock(region_mutex_);
  region_ = region;
}

platform::MonitorRect InputTrackerState::capture_region() const {
  std::lock_guard lock(region_mutex_);
  return region_;
}

void InputTrackerState::append(InputEvent event) {
  std::lock_guard lock(events_mutex_);
  events_.push_back(std::move(event));
}

std::vector<InputEvent> InputTrackerState::events() const {
  std::lock_guard lock(events_mutex_);
  return events_;
}

std::vector<InputEvent> InputTrackerState::events_from(size_t first) const {
  std::lock_guard lock(events_mutex_);
  if (first >= events_.size()) return {};
  return {events_.begin() + static_cast<std::ptrdiff_t>(first), events_.end()};
}

}  // namespace tavlet::tracking
