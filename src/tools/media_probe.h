#pragma once
// Durations of media files, read from ffprobe. Every run is bounded by
// kProbeTimeout so that a FIFO or a hung network file cannot block a caller
// forever. Paths go to ffprobe through ffmpeg_file_arg. Any thread; no state.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "base/result.h"

namespace tavlet::tools {

inline constexpr std::chrono::seconds kProbeTimeout{20};

// The container duration in seconds. Errors: the start failure text,
// "Failed to parse duration" (no number on standard output: missing file, N/A),
// or "ffprobe did not finish within 20 s". The _with forms take the program and
// time-out explicitly (tests).
Result<double> get_video_duration(const std::string& path);
Result<double> get_video_duration_with(const std::string& ffprobe_path, const std::string& path,
                                       std::chrono::milliseconds timeout = kProbeTimeout);

// The container duration in whole milliseconds (truncated); none when ffprobe
// cannot run, times out or the duration is not a number greater than 0.
std::optional<uint64_t> probe_format_duration(const std::string& path);
std::optional<uint64_t> probe_format_duration_with(const std::string& ffprobe_path, const std::string& path,
                                                   std::chrono::milliseconds timeout = kProbeTimeout);

// The first video stream's duration in seconds: its own duration when above
// 0.05 s, else nb_frames / r_frame_rate, else the container duration.
std::optional<double> probe_video_stream(const std::string& path);
std::optional<double> probe_video_stream_with(const std::string& ffprobe_path, const std::string& path,
                                              std::chrono::milliseconds timeout = kProbeTimeout);

// What an export asks of its screen video, from one ffprobe run (each start
// of ffprobe costs a few tenths of a second of CPU): the first video
// stream's size and its length as probe_video_stream finds it, and whether
// the file holds an audio stream. None when ffprobe cannot run or times out.
struct MediaFacts {
  std::optional<uint32_t> width, height;  // both or neither; above 0
  std::optional<double> video_length_s;
  bool has_audio = false;
  std::optional<double> format_duration_s;  // the container's, as get_video_duration reads it
  std::optional<double> frame_rate;         // the first video stream's r_frame_rate
};
std::optional<MediaFacts> probe_media_facts_with(const std::string& ffprobe_path, const std::string& path,
                                                 std::chrono::milliseconds timeout = kProbeTimeout);
// The same run with its failure as text: the start failure, or
// "ffprobe did not finish within N s".
Result<MediaFacts> run_media_facts_probe(const std::string& ffprobe_path, const std::string& path,
                                         std::chrono::milliseconds timeout = kProbeTimeout);
MediaFacts parse_media_facts(std::string_view output);

// Parsing of ffprobe's answers (locale-independent), exposed for tests.
std::optional<double> parse_duration_text(std::string_view text);
struct VideoStreamFields {
  std::optional<double> duration_s;
  std::optional<uint64_t> nb_frames;
  std::optional<double> frame_rate;
};
VideoStreamFields parse_video_stream_fields(std::string_view output);

}  // namespace tavlet::tools
