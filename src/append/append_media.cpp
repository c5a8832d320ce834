#include "append/append_media.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include "base/log.h"
#include "tracking/tracking_file.h"
#include "platform/atomic_file.h"
#include "platform/child_process.h"
#include "platform/regular_file.h"
#include "tools/app_log.h"
#include "tools/exit_status_text.h"
#include "tools/ffmpeg_args.h"
#include "tools/ffmpeg_locator.h"
#include "tools/media_probe.h"

namespace tavlet::append {
namespace fs = std::filesystem;

namespace {

const Logger kAppendLog{"Append"};
const Logger kAppendErrorLog{"Append Error"};
constexpr auto kConcatTimeout = std::chrono::hours(2);
constexpr double kImportedClipFallbackFps = 60;
constexpr const char* kMediaNames[] = {"raw_screen.mp4", "mic_track.wav", "system_audio_track.wav"};

bool path_exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

void remove_quietly(const fs::path& path) {
  std::error_code ec;
  fs::remove(path, ec);
}

std::string absolute_text(const fs::path& path) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(path, ec);
  return (ec ? path : absolute).lexically_normal().string();
}

Result<platform::RunOutput> run_ffmpeg(const AppendTools& tools, std::vector<std::string> args) {
  platform::SpawnOptions options;
  options.program = tools.ffmpeg_path;
  options.args = std::move(args);
  options.stdout_mode = platform::StdioMode::Pipe;
  options.stderr_mode = platform::StdioMode::Pipe;
  return platform::run_to_completion(options, kConcatTimeout);
}

void log_concat(std::string_view prefix, std::string_view suffix, const platform::RunOutput& run) {
  tools::app_log(fmt::format("[{}] Concat status{}: {}", prefix, suffix, tools::exit_status_text(run.status)));
  tools::app_log(fmt::format("[{}] Concat stdout{}:\n{}", prefix, suffix, run.stdout_text));
  tools::app_log(fmt::format("[{}] Concat stderr{}:\n{}", prefix, suffix, run.stderr_text));
}

std::string read_text(const fs::path& path, bool& ok) {
  auto text = platform::read_regular_file(path, platform::kDocumentMaxBytes);
  ok = text.has_value();
  return ok ? std::move(*text) : std::string();
}

uint64_t offset_ms(double prior_duration_secs, uint64_t last_timestamp_ms) {
  if (!(prior_duration_secs > 0)) return last_timestamp_ms;
  const double ms = prior_duration_secs * 1000.0;
  if (ms >= 18446744073709551615.0) return UINT64_MAX;
  return static_cast<uint64_t>(ms);
}

// A finished join waiting to replace its target.
struct PendingJoin {
  fs::path temp;
  fs::path target;
  fs::path list;
};

// A session's own media: a link planted in the folder that leads elsewhere
// would join another file of the user into the session.
Status media_inside_session(const fs::path& file, const fs::path& folder) {
  if (platform::resolves_inside(file, folder)) return {};
  return fail("'{}' leads outside its session folder", file.string());
}

void discard(const std::vector<PendingJoin>& joins) {
  for (const auto& join : joins) {
    remove_quietly(join.temp);
    remove_quietly(join.list);
  }
}

// The session's sound tracks end where its recording ended. After an import
// they are padded with silence to the joined video's length: the export times
// the picture by the tracks, which would otherwise squeeze the clip into the
// recording's length, and a take appended later would have its sound start
// where the recording's ended instead of under its own picture. A track that
// cannot be padded stays as it was.
void pad_tracks_to(const AppendTools& tools, const fs::path& folder, double seconds) {
  if (!(seconds > 0)) return;
  for (const char* name : {"mic_track.wav", "system_audio_track.wav"}) {
    const fs::path track = folder / name;
    if (!path_exists(track) || !media_inside_session(track, folder)) continue;
    auto reserved = platform::reserve_temporary_file(folder / (std::string("temp_") + name));
    if (!reserved) continue;
    auto run = run_ffmpeg(tools, {"-y", "-nostdin", "-i", tools::ffmpeg_file_arg(absolute_text(track)), "-af",
                                  fmt::format("apad=whole_dur={:.3f}", seconds), "-c:a", "pcm_f32le",
                                  tools::ffmpeg_file_arg(absolute_text(*reserved))});
    std::error_code ec;
    if (run && run->status.success()) fs::rename(*reserved, track, ec);
    if (!run || !run->status.success() || ec) {
      remove_quietly(*reserved);
      kAppendErrorLog.info("Could not pad {} to {:.3f} s", track.string(), seconds);
    }
  }
}

}  // namespace

AppendTools default_append_tools() { return AppendTools{tools::find_ffmpeg(), tools::find_ffprobe()}; }

double probe_duration_or_zero(const AppendTools& tools, const std::string& path) {
  auto duration = tools::get_video_duration_with(tools.ffprobe_path, path);
  return duration ? *duration : 0.0;
}

std::string format_ffmpeg_failure(const std::string& name, const std::string& stderr_text) {
  return "FFmpeg failed for " + name + ": " + stderr_text;
}

Result<std::string> concat_list_line(const std::string& path) {
  if (path.find_first_of("\r\n") != std::string::npos) {
    return fail("Cannot list a path with a line break for FFmpeg: '{}'", path);
  }
  std::string line = "file '";
  for (char c : path) {
    if (c == '\'') {
      line += "'\\''";
    } else {
      line += c;
    }
  }
  line += "'\n";
  return line;
}

std::string imported_clip_graph(const RecordingFrame& frame) {
  // Screen recordings of variable rate report a time base (1000, 90000) as
  // their rate; a clip sampled that often would be mostly copies.
  const bool usable = std::isfinite(frame.fps) && frame.fps >= 1 && frame.fps <= 240;
  const double fps = usable ? frame.fps : kImportedClipFallbackFps;
  const std::string rate = std::abs(fps - std::round(fps)) < 0.001 ? fmt::format("{}", std::lround(fps))
                                                                    : fmt::format("{:.3f}", fps);
  const uint32_t w = frame.width, h = frame.height;
  // force_divisible_by keeps the clip's picture of even size for 4:2:0.
  return fmt::format(
      "[1:v]scale={w}:{h}:force_original_aspect_ratio=decrease:force_divisible_by=2,"
      "pad={w}:{h}:(ow-iw)/2:(oh-ih)/2:color=black,setsar=1,fps={rate}[v1]; [0:v][v1]concat=n=2:v=1:a=0[outv]",
      fmt::arg("w", w), fmt::arg("h", h), fmt::arg("rate", rate));
}

Result<double> append_imported_video(const AppendTools& tools, const std::string& target_dir,
                                     const std::string& video_path) {
  const fs::path raw = fs::path(target_dir) / "raw_screen.mp4";
  if (!path_exists(raw)) return fail("Target session video does not exist.");
  if (auto inside = media_inside_session(raw, target_dir); !inside) return std::unexpected(inside.error());
  std::error_code ec;
  if (!platform::regular_file_size(video_path, UINT64_MAX)) {
    tools::app_log(fmt::format("[append_imported_video] Not a video file: {}", video_path));
    return fail("Failed to concatenate imported video via FFmpeg.");
  }
  auto reserved = platform::reserve_temporary_file(fs::path(target_dir) / "temp_raw_screen.mp4");
  if (!reserved) return fail("Failed to create the joined video in {}: {}", target_dir, reserved.error());
  const fs::path temp = *reserved;
  // The clip takes the recording's frame: concat needs equal sizes, and the
  // recording, whatever display it came from, is never scaled.
  const auto facts = tools::probe_media_facts_with(tools.ffprobe_path, absolute_text(raw));
  if (!facts || !facts->width || !facts->height) {
    remove_quietly(temp);
    tools::app_log(fmt::format("[append_imported_video] No video frame size in {}", raw.string()));
    return fail("Failed to concatenate imported video via FFmpeg.");
  }
  const RecordingFrame frame{*facts->width, *facts->height, facts->frame_rate.value_or(0)};
  auto run = run_ffmpeg(tools, {"-y", "-nostdin", "-i", tools::ffmpeg_file_arg(absolute_text(raw)), "-i",
                                tools::ffmpeg_file_arg(absolute_text(video_path)), "-filter_complex",
                                imported_clip_graph(frame), "-map", "[outv]", "-c:v", "libx264", "-preset",
                                "ultrafast", "-crf", "18",
                                // Each part keeps its own frame times: with the default constant-rate
                                // output, a recording of variable rate makes FFmpeg duplicate frames
                                // without end.
                                "-fps_mode", "vfr",
                                tools::ffmpeg_file_arg(absolute_text(temp))});
  if (!run) return std::unexpected(run.error());
  log_concat("append_imported_video", "", *run);
  if (!run->status.success()) {
    remove_quietly(temp);
    return fail("Failed to concatenate imported video via FFmpeg.");
  }
  // rename(2) replaces the old recording in one step: never a moment without one.
  fs::rename(temp, raw, ec);
  if (ec) {
    remove_quietly(temp);
    return fail("Failed to replace raw_screen.mp4 with the joined video: {}", ec.message());
  }
  remove_quietly(fs::path(target_dir) / "muxed_screen.mp4");
  const double seconds = probe_duration_or_zero(tools, raw.string());
  pad_tracks_to(tools, target_dir, seconds);
  kAppendLog.info("Successfully appended imported video into {}", target_dir);
  return seconds;
}

Result<double> append_recorded_session(const AppendTools& tools, const std::string& target_dir,
                                       const std::string& source_dir) {
  const fs::path target(target_dir);
  const fs::path source(source_dir);
  if (!path_exists(target) || !path_exists(source)) return fail("Target or source session directory does not exist.");

  // Events first, in memory: a target file that cannot be read must not be
  // replaced by the source's events alone.
  std::vector<tracking::InputEvent> events;
  const fs::path target_events = target / "tracking_events.json";
  if (path_exists(target_events)) {
    bool ok = false;
    const std::string text = read_text(target_events, ok);
    if (!ok) return fail("Failed to read the target's tracking events: {}", target_events.string());
    auto parsed = tracking::read_tracking_events(text);
    if (!parsed) return fail("Failed to read the target's tracking events: {}", parsed.error());
    events = std::move(*parsed);
  }
  const uint64_t last_timestamp_ms = events.empty() ? 0 : events.back().timestamp_ms;
  const double prior_secs = probe_duration_or_zero(tools, (target / "raw_screen.mp4").string());

  const fs::path source_events = source / "tracking_events.json";
  const bool merge_events = path_exists(source_events);
  if (merge_events) {
    bool ok = false;
    const std::string text = read_text(source_events, ok);
    if (auto parsed = tracking::read_tracking_events(ok ? text : "[]")) {
      const uint64_t offset = offset_ms(prior_secs, last_timestamp_ms);
      for (auto& event : *parsed) {
        event.timestamp_ms = event.timestamp_ms > UINT64_MAX - offset ? UINT64_MAX : event.timestamp_ms + offset;
        events.push_back(std::move(event));
      }
    }
  }

  std::vector<PendingJoin> joins;
  for (const char* name : kMediaNames) {
    const fs::path target_file = target / name;
    const fs::path source_file = source / name;
    if (!path_exists(target_file) || !path_exists(source_file)) continue;
    for (const auto& [file, folder] : {std::pair{target_file, target}, std::pair{source_file, source}}) {
      if (auto inside = media_inside_session(file, folder); !inside) {
        discard(joins);
        return std::unexpected(inside.error());
      }
    }
    auto first = concat_list_line(absolute_text(target_file));
    auto second = concat_list_line(absolute_text(source_file));
    if (!first || !second) {
      discard(joins);
      return std::unexpected(first ? second.error() : first.error());
    }
    // Both the list and the joined file are new files of ours: a link planted
    // under their names in the session is replaced, never written through.
    auto temp = platform::reserve_temporary_file(target / (std::string("temp_") + name));
    if (!temp) {
      discard(joins);
      return fail("Failed to create the joined {} in {}: {}", name, target.string(), temp.error());
    }
    const std::string name_text = name;
    const bool sound = name_text.ends_with(".wav");
    std::vector<std::string> args = {"-y", "-nostdin", "-xerror"};
    PendingJoin join{*temp, target_file, {}};
    if (sound) {
      // Two takes may have been recorded at different rates (the sound server
      // chose another one): the concat filter brings the second to the
      // first's rate and channels, where the concat demuxer would abort on
      // the mismatch.
      args.insert(args.end(), {"-i", tools::ffmpeg_file_arg(absolute_text(target_file)), "-i",
                               tools::ffmpeg_file_arg(absolute_text(source_file)), "-filter_complex",
                               "[0:a][1:a]concat=n=2:v=0:a=1[a]", "-map", "[a]", "-c:a", "pcm_f32le"});
      joins.push_back(join);
    } else {
      join.list = target / (std::string("concat_list_") + name + ".txt");
      joins.push_back(join);
      if (auto written = platform::write_file_atomically(join.list, *first + *second); !written) {
        discard(joins);
        return fail("Failed to write the concat list {}", join.list.string());
      }
      // -xerror: the concat demuxer skips a source it cannot open and still exits
      // 0, which would announce a join that lost the appended recording.
      args.insert(args.end(), {"-f", "concat", "-safe", "0", "-i", tools::ffmpeg_file_arg(absolute_text(join.list)),
                               "-c", "copy"});
    }
    args.push_back(tools::ffmpeg_file_arg(absolute_text(join.temp)));
    auto run = run_ffmpeg(tools, std::move(args));
    if (!run) {
      discard(joins);
      return std::unexpected(run.error());
    }
    log_concat("append_recorded_session", " for " + name_text, *run);
    if (!run->status.success()) {
      kAppendErrorLog.info("FFmpeg concat failed for {}: {}", name_text, run->stderr_text);
      discard(joins);
      return std::unexpected(format_ffmpeg_failure(name_text, run->stderr_text));
    }
  }

  // Every join succeeded: replace the targets, then write the merged events.
  for (const auto& join : joins) {
    std::error_code ec;
    fs::rename(join.temp, join.target, ec);
    remove_quietly(join.list);
    if (ec) {
      discard(joins);
      return fail("Failed to replace {} with the joined file: {}", join.target.filename().string(), ec.message());
    }
  }
  if (merge_events) {
    if (auto saved = tracking::save_tracking_file(target_events, events); !saved) return std::unexpected(saved.error());
  }
  remove_quietly(target / "muxed_screen.mp4");
  kAppendLog.info("Successfully appended session {} into {}", source_dir, target_dir);
  return probe_duration_or_zero(tools, (target / "raw_screen.mp4").string());
}

}  // namespace tavlet::append
