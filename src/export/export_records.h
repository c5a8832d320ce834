#pragma once
// Settings records of the two exports as the front end sends them, with their
// readers. Optional fields stay absent when the key is missing or null; the
// run applies its own defaults.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "compositor/motion_records.h"

namespace tavlet::exporter {

using compositor::MotionEventRecord;
using compositor::MouseSample;
using compositor::ZoomKeyframe;

// A removed source range in milliseconds, start inclusive, end exclusive.
struct CutRegion {
  uint64_t start_ms = 0;
  uint64_t end_ms = 0;
  bool operator==(const CutRegion&) const = default;
};

struct OfflineExportConfig {
  std::string session_dir;
  std::string input_audio_path;
  std::string output_path;
  std::string resolution;
  uint32_t fps = 0;
  uint64_t in_time_ms = 0;
  uint64_t out_time_ms = 0;
  std::optional<bool> enhance_audio;
  std::optional<uint32_t> noise_reduction;
  std::optional<uint32_t> volume_boost;
  std::optional<std::vector<MouseSample>> mouse_samples;
  std::optional<std::vector<ZoomKeyframe>> zoom_keyframes;
  std::optional<std::vector<CutRegion>> cuts;
  std::optional<std::string> bg_type;
  std::optional<std::string> background_gradient;
  std::optional<std::string> solid_color;
  std::optional<std::vector<std::string>> custom_gradient_colors;
  std::optional<uint32_t> padding;
  std::optional<uint32_t> border_radius;
  std::optional<uint32_t> shadow_blur;
  std::optional<std::string> cursor_style;
  std::optional<uint32_t> cursor_size;
  std::optional<std::string> webcam_shape;
  std::optional<uint32_t> webcam_size;
  std::optional<float> webcam_position_x;
  std::optional<float> webcam_position_y;
  std::optional<bool> show_webcam;
  std::optional<bool> hide_taskbar;
  std::optional<uint32_t> taskbar_height;
  std::optional<bool> webcam_border_enabled;
  std::optional<std::string> webcam_border_color;
  std::optional<uint32_t> webcam_border_width;
  std::optional<bool> webcam_float_3d;
  std::optional<bool> click_effect_enabled;
  std::optional<std::string> click_effect_style;
  std::optional<std::string> click_effect_color;
  std::optional<uint32_t> click_effect_size;
  std::optional<uint32_t> click_effect_duration_ms;
  // Keys the preview's look needs beyond the record's 38, read from the object
  // form only and ignored when their value is of the wrong type: the frame's
  // shape ("16:9", "9:16", "1:1"), the keystroke pill, and every tracked
  // input event.
  std::optional<std::string> aspect_ratio;
  std::optional<bool> show_keystrokes;
  std::optional<std::vector<MotionEventRecord>> motion_events;
  // Stretches without tracked input (imported clips), on the source axis.
  std::optional<std::vector<CutRegion>> untracked_ranges;
};

// Settings of the direct transcode.
struct ExportConfig {
  std::string input_video_path;
  std::string input_audio_path;
  std::string output_path;
  std::string resolution;
  uint32_t fps = 0;
  std::string format;
  uint64_t in_time_ms = 0;
  uint64_t out_time_ms = 0;
  std::optional<bool> enhance_audio;
  std::optional<uint32_t> noise_reduction;
  std::optional<uint32_t> volume_boost;
};

// Read from the command's JSON value. The error is the bare reading failure
// (e.g. "missing field `fps`"); the command layer puts its "invalid args"
// prefix in front.
Result<OfflineExportConfig> read_offline_export_config(const nlohmann::json& value);
Result<ExportConfig> read_export_config(const nlohmann::json& value);
Result<MouseSample> read_mouse_sample(const nlohmann::json& value);
Result<ZoomKeyframe> read_zoom_keyframe(const nlohmann::json& value);
Result<CutRegion> read_cut_region(const nlohmann::json& value);
Result<MotionEventRecord> read_motion_event(const nlohmann::json& value);

// One-line debug text: ExportConfig { input_video_path: "...", ..., volume_boost: None }
std::string debug_text(const ExportConfig& config);

}  // namespace tavlet::exporter
