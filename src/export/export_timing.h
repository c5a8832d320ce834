#pragma once
// Timing decisions of an offline export: output and work sizes, the real
// recording length and speed correction, frame-aligned cuts and frame counts.
// Pure functions apart from measure_real_duration and recorded_track_duration_ms,
// which read session files.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "compositor/frame_size.h"
#include "export/export_records.h"

namespace tavlet::exporter {

using compositor::FrameSize;

// "2160p"/"4k" 3840x2160, "1440p"/"2k" 2560x1440, "720p" 1280x720, else
// 1920x1080; trimmed and compared case-insensitively.
FrameSize output_size_for(std::string_view resolution);
uint32_t clamp_fps(uint32_t fps);  // 1..240

// Composition happens near the source size when the output is larger; the
// encoder then scales up.
struct WorkSize {
  FrameSize size;
  bool needs_upscale = false;
};
WorkSize work_size_for(FrameSize source, FrameSize output);

// "WxH" from ffprobe's csv output; nothing when unreadable or zero.
std::optional<FrameSize> parse_source_size(std::string_view probe_output);

struct RealDuration {
  double seconds = 0;
  std::string source;  // "audio track", "timestamps.bin", "tracking_events.json"
};

// Probe of a file's container duration in ms (injected for tests).
using FormatDurationProbe = std::function<std::optional<uint64_t>(const std::string& path)>;
std::optional<RealDuration> measure_real_duration(const std::string& session_dir,
                                                  const FormatDurationProbe& probe);
std::optional<double> max_tracking_timestamp_ms(const nlohmann::json& events);

// A recorded track's length in whole ms, as measure_real_duration's probe:
// from the WAV header when the track reader takes it (no ffprobe start),
// else from ffprobe's container duration. None for no length above 0.
std::optional<uint64_t> recorded_track_duration_ms(const std::string& ffprobe, const std::string& path);

// The decoder's time-stretch factor, or nothing when no correction applies.
// Prints the decision line when it compares the two lengths.
std::optional<double> decide_speed_ratio(const std::optional<RealDuration>& real,
                                         std::optional<double> video_stream_s);

std::vector<CutRegion> align_cuts_to_frames(const std::vector<CutRegion>& cuts,
                                            uint64_t in_time_ms, uint64_t out_time_ms,
                                            uint32_t fps);
uint64_t total_cut_ms(const std::vector<CutRegion>& aligned);

// Expected composed frames. `end_ms` is the range end used when out <= in.
uint64_t net_frame_count(uint64_t in_time_ms, uint64_t out_time_ms, uint64_t end_ms,
                         uint64_t total_cut, uint32_t fps);

inline double frame_time_ms(uint64_t in_time_ms, uint64_t index, uint32_t fps) {
  return static_cast<double>(in_time_ms) + static_cast<double>(index) * 1000.0 / fps;
}
// start <= t < end for some aligned cut.
bool in_cut(const std::vector<CutRegion>& aligned, double t_ms);

// Seconds with three decimals, the form FFmpeg arguments take ("1.500").
std::string seconds_text(double seconds);

}  // namespace tavlet::exporter

namespace tavlet::exporter {
// Select terms of the cuts after `in_time_ms` on the output time line, each
// "gte(t,S)*lt(t,E)" (start inclusive, end exclusive like the frame loop),
// joined by "+"; empty when nothing is cut.
std::string cut_select_terms(const std::optional<std::vector<CutRegion>>& cuts,
                             uint64_t in_time_ms);
// Cut length (seconds) lying before output time `t_s`.
double cut_seconds_before(const std::optional<std::vector<CutRegion>>& cuts, uint64_t in_time_ms,
                          double t_s);
}  // namespace tavlet::exporter
