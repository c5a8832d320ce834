#pragma once
// The smart-trim command: finds the session's audio, reads the mouse activity
// from its tracking file, segments the recording and answers the proposed cuts.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "smart_trim/segmentation.h"

namespace tavlet::smart_trim {

struct SmartTrimArgs {
  std::optional<std::string> dir_path;
  std::optional<float> silence_threshold_db;
  std::optional<double> min_silence_duration_ms;
  std::optional<double> padding_before_ms;
  std::optional<double> padding_after_ms;
  std::optional<float> mouse_speed_threshold_px_per_sec;
  std::optional<float> acceleration_factor;
  std::optional<bool> cut_active_mouse_silence;
};

struct SmartTrimCut {
  std::string id;
  uint64_t start_ms = 0;
  uint64_t end_ms = 0;
  std::string cut_type;  // "dead_silence" or "mouse_silence"
};

struct SmartTrimResult {
  std::vector<SmartTrimCut> cuts;
  uint64_t total_trimmed_ms = 0;
  uint64_t total_accelerated_ms = 0;
  uint64_t segments_count = 0;
};
nlohmann::ordered_json to_json(const SmartTrimResult& result);

// What the command needs from the rest of the program.
struct SmartTrimContext {
  std::optional<std::string> current_session_dir;  // copied under its lock by the caller
  std::string projects_root;                       // '/' separators
  std::string ffmpeg_path = "ffmpeg";
  // True while `folder` is the running recording's session (its WAV files are still being written).
  std::function<bool(const std::string& folder)> is_recording_into;
};

Result<SmartTrimResult> run_smart_trim(const SmartTrimArgs& args, const SmartTrimContext& context);

// Millisecond argument: rounded half away from zero, 0 when negative or NaN,
// the largest value when beyond it.
uint64_t to_millis(double value);

// Mouse samples of a tracking_events.json text (clicks and moves; file order).
std::vector<MouseActivitySample> mouse_samples_from_tracking(const std::string& text);

}  // namespace tavlet::smart_trim
