#include "tools/media_probe.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

#include <fmt/format.h>

#include "platform/child_process.h"
#include "tools/ffmpeg_args.h"
#include "tools/ffmpeg_locator.h"
#include "tools/media_facts_cache.h"

namespace tavlet::tools {
namespace {

constexpr std::string_view kSpace = " \t\n\r\v\f";

std::string_view trim(std::string_view s) {
  const auto first = s.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(kSpace) - first + 1);
}

// A whole decimal floating-point text ("12.5", "+1e3", "inf"); nothing for
// anything else. from_chars ignores the locale Qt sets.
std::optional<double> parse_double(std::string_view text) {
  if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Digits with an optional leading '+', without overflow.
std::optional<uint64_t> parse_u64(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<uint32_t> parse_u32(std::string_view text) {
  const auto value = parse_u64(text);
  if (!value || *value > UINT32_MAX) return std::nullopt;
  return static_cast<uint32_t>(*value);
}

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  while (true) {
    const auto at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

// ffprobe with `args` and the path; its standard output, or the error text.
struct ProbeRun {
  std::string stdout_text;
  bool timed_out = false;
};
Result<ProbeRun> run_ffprobe(const std::string& ffprobe_path, std::vector<std::string> args, const std::string& path,
                             std::chrono::milliseconds timeout) {
  platform::SpawnOptions options;
  options.program = ffprobe_path;
  options.args = std::move(args);
  options.args.push_back(ffmpeg_file_arg(path));
  options.stdout_mode = platform::StdioMode::Pipe;
  auto run = platform::run_to_completion(options, timeout);
  if (!run) return std::unexpected(run.error());
  return ProbeRun{std::move(run->stdout_text), run->timed_out};
}

const std::vector<std::string> kFormatDurationArgs = {
    "-v", "error", "-show_entries", "format=duration", "-of", "default=noprint_wrappers=1:nokey=1"};

std::string timed_out_text(std::chrono::milliseconds timeout) {
  return fmt::format("ffprobe did not finish within {:g} s", static_cast<double>(timeout.count()) / 1000.0);
}

}  // namespace

std::optional<double> parse_duration_text(std::string_view text) { return parse_double(trim(text)); }

VideoStreamFields parse_video_stream_fields(std::string_view output) {
  VideoStreamFields fields;
  for (std::string_view line : split(output, '\n')) {
    if (line.ends_with('\r')) line.remove_suffix(1);
    const auto parts = split(trim(line), '=');
    if (parts.size() != 2) continue;
    const std::string_view key = parts[0];
    const std::string_view value = parts[1];
    if (key == "duration") {
      if (auto d = parse_double(value); d && std::isfinite(*d) && *d > 0.05) fields.duration_s = d;
    } else if (key == "nb_frames") {
      if (auto n = parse_u64(value)) fields.nb_frames = n;
    } else if (key == "r_frame_rate") {
      const auto rate = split(value, '/');
      if (rate.size() != 2) continue;
      auto num = parse_double(rate[0]);
      auto den = parse_double(rate[1]);
      if (num && den && *den > 0) fields.frame_rate = *num / *den;
    }
  }
  return fields;
}

Result<double> get_video_duration_with(const std::string& ffprobe_path, const std::string& path,
                                       std::chrono::milliseconds timeout) {
  auto run = run_ffprobe(ffprobe_path, kFormatDurationArgs, path, timeout);
  if (!run) return std::unexpected(run.error());
  if (run->timed_out) return std::unexpected(timed_out_text(timeout));
  auto seconds = parse_duration_text(run->stdout_text);
  if (!seconds) return fail("Failed to parse duration");
  return *seconds;
}

Result<double> get_video_duration(const std::string& path) {
  // A regular file is asked once for everything an export will want of it
  // too, and answered from memory while it stays unchanged.
  const std::string ffprobe = find_ffprobe();
  auto facts = probe_media_facts_cached(ffprobe, path);
  if (!facts) return get_video_duration_with(ffprobe, path);
  if (!*facts) return std::unexpected(facts->error());
  if (!(*facts)->format_duration_s) return fail("Failed to parse duration");
  return *(*facts)->format_duration_s;
}

std::optional<uint64_t> probe_format_duration_with(const std::string& ffprobe_path, const std::string& path,
                                                   std::chrono::milliseconds timeout) {
  auto run = run_ffprobe(ffprobe_path, kFormatDurationArgs, path, timeout);
  if (!run || run->timed_out) return std::nullopt;
  auto seconds = parse_duration_text(run->stdout_text);
  if (!seconds || !std::isfinite(*seconds) || *seconds <= 0) return std::nullopt;
  const double ms = std::trunc(*seconds * 1000.0);
  if (ms >= 18446744073709551616.0) return std::numeric_limits<uint64_t>::max();
  return static_cast<uint64_t>(ms);
}

std::optional<uint64_t> probe_format_duration(const std::string& path) {
  return probe_format_duration_with(find_ffprobe(), path);
}

std::optional<double> probe_video_stream_with(const std::string& ffprobe_path, const std::string& path,
                                              std::chrono::milliseconds timeout) {
  const auto start = std::chrono::steady_clock::now();
  auto run = run_ffprobe(ffprobe_path,
                         {"-v", "error", "-select_streams", "v:0", "-show_entries",
                          "stream=duration,nb_frames,r_frame_rate", "-of", "default=noprint_wrappers=1"},
                         path, timeout);
  if (!run) return std::nullopt;
  if (!run->timed_out) {
    const VideoStreamFields fields = parse_video_stream_fields(run->stdout_text);
    if (fields.duration_s) return fields.duration_s;
    if (fields.nb_frames && fields.frame_rate && *fields.nb_frames > 0 && *fields.frame_rate > 0) {
      return static_cast<double>(*fields.nb_frames) / *fields.frame_rate;
    }
  }
  // The fallback shares the one time budget.
  const auto used = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  if (used >= timeout) return std::nullopt;
  auto ms = probe_format_duration_with(ffprobe_path, path, timeout - used);
  if (!ms) return std::nullopt;
  return static_cast<double>(*ms) / 1000.0;
}

MediaFacts parse_media_facts(std::string_view output) {
  // Sections of "key=value" lines: [STREAM] ... [/STREAM] per stream, then
  // [FORMAT] ... [/FORMAT]. The first video stream's lines are read as the
  // single-stream probe reads its answer.
  enum class Section { kNone, kStream, kFormat };
  Section section = Section::kNone;
  std::string_view stream_lines, first_video;
  std::string_view codec_type;
  std::optional<double> format_s;
  bool video_seen = false;
  MediaFacts facts;
  std::optional<uint32_t> width, height;
  for (std::string_view line : split(output, '\n')) {
    line = trim(line);
    if (line == "[STREAM]") {
      section = Section::kStream;
      stream_lines = {};
      codec_type = {};
      width = height = std::nullopt;
      continue;
    }
    if (line == "[FORMAT]") {
      section = Section::kFormat;
      continue;
    }
    if (line == "[/STREAM]") {
      if (codec_type == "audio") facts.has_audio = true;
      if (codec_type == "video" && !video_seen) {
        video_seen = true;
        first_video = stream_lines;
        if (width && height && *width > 0 && *height > 0) {
          facts.width = width;
          facts.height = height;
        }
      }
      section = Section::kNone;
      continue;
    }
    if (line == "[/FORMAT]") {
      section = Section::kNone;
      continue;
    }
    const auto parts = split(line, '=');
    if (parts.size() != 2) continue;
    if (section == Section::kStream) {
      // The stream's lines are one piece of the output: from its first line on.
      if (stream_lines.empty()) stream_lines = std::string_view(line.data(), 0);
      stream_lines = std::string_view(stream_lines.data(), size_t(line.data() + line.size() - stream_lines.data()));
      if (parts[0] == "codec_type") codec_type = parts[1];
      if (parts[0] == "width") width = parse_u32(parts[1]);
      if (parts[0] == "height") height = parse_u32(parts[1]);
    } else if (section == Section::kFormat && parts[0] == "duration") {
      format_s = parse_double(parts[1]);
      facts.format_duration_s = format_s;
    }
  }
  const VideoStreamFields fields = parse_video_stream_fields(first_video);
  facts.frame_rate = fields.frame_rate;
  if (fields.duration_s) {
    facts.video_length_s = fields.duration_s;
  } else if (fields.nb_frames && fields.frame_rate && *fields.nb_frames > 0 && *fields.frame_rate > 0) {
    facts.video_length_s = static_cast<double>(*fields.nb_frames) / *fields.frame_rate;
  } else if (format_s && std::isfinite(*format_s) && *format_s > 0) {
    // Whole milliseconds, as the container's own probe gives them.
    facts.video_length_s = std::trunc(*format_s * 1000.0) / 1000.0;
  }
  return facts;
}

Result<MediaFacts> run_media_facts_probe(const std::string& ffprobe_path, const std::string& path,
                                         std::chrono::milliseconds timeout) {
  auto run = run_ffprobe(ffprobe_path,
                         {"-v", "error", "-show_entries",
                          "stream=codec_type,width,height,duration,nb_frames,r_frame_rate:format=duration", "-of",
                          "default"},
                         path, timeout);
  if (!run) return std::unexpected(run.error());
  if (run->timed_out) return std::unexpected(timed_out_text(timeout));
  return parse_media_facts(run->stdout_text);
}

std::optional<MediaFacts> probe_media_facts_with(const std::string& ffprobe_path, const std::string& path,
                                                 std::chrono::milliseconds timeout) {
  auto facts = run_media_facts_probe(ffprobe_path, path, timeout);
  if (!facts) return std::nullopt;
  return std::move(*facts);
}

std::optional<double> probe_video_stream(const std::string& path) {
  return probe_video_stream_with(find_ffprobe(), path);
}

}  // namespace tavlet::tools
