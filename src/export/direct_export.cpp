/*
 * Runs a direct export with FFmpeg. It checks the input files, picks or builds the output path and
 * refuses outputs that would overwrite the inputs' sessions. It then tries the H.264 encoders of
 * the ladder in order until one run succeeds. Each run writes a temporary file that is committed
 * over the output only on success. Progress lines from FFmpeg's standard output go through
 * DirectProgressReader to the sink, and the tail of its error output feeds the failure message.
 */
#include "export/direct_export.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <limits>
#include <span>
#include <thread>

#include "base/events.h"
#include "base/log.h"
#include "export/export_output.h"
#include "platform/child_process.h"
#include "platform/known_folders.h"
#include "tools/ffmpeg_args.h"
#include "tools/ffmpeg_locator.h"
#include "tools/setup_state.h"

namespace tavlet::exporter {
namespace {

const Logger kLog{"EncoderEngine"};

constexpr std::array<std::string_view, 3> kOutputFormats = {"mp4", "mov", "mkv"};

// FFmpeg's muxer for a container: the output's own extension when it names
// one, else the requested format, else MP4. Named explicitly because FFmpeg
// cannot guess a container for a name without an extension.
std::string_view output_muxer(const ExportConfig& config, std::string_view output) {
  const auto muxer = [](std::string_view format) -> std::string_view {
    if (format == "mp4") return "mp4";
    if (format == "mov") return "mov";
    if (format == "mkv") return "matroska";
    return {};
  };
  const size_t dot = output.rfind('.');
  // The dot counts only when no '/' follows it, so in "clips.v2/out" the folder's dot is not read
  // as an extension; the extension is lowercased, so "OUT.MKV" picks matroska.
  if (dot != std::string_view::npos && output.find('/', dot) == std::string_view::npos) {
    std::string ext(output.substr(dot + 1));
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (auto named = muxer(ext); !named.empty()) return named;
  }
  if (auto requested = muxer(config.format); !requested.empty()) return requested;
  return "mp4";
}
constexpr size_t kMaxNamePartChars = 32;
constexpr size_t kStderrTailBytes = 16 * 1024;

// A whole float in its shortest form: "12", "-20", "-0" for minus zero.
std::string whole_float_text(float value) {
  std::array<char, 64> text{};
  // Without a precision, fixed notation gives the shortest text that reads back as the same value,
  // so 12.0f prints as "12" with no fraction.
  const auto written = std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  return std::string(text.data(), written.ptr);
}

bool is_name_part(std::string_view text) {
  return !text.empty() && text.size() <= kMaxNamePartChars &&
         std::ranges::all_of(text, [](char c) {
           return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
         });
}

uint64_t saturating_us(double seconds) {
  const double us = seconds * 1'000'000.0;
  // The negated test also sends NaN to 0, and values at or past 2^64 saturate, because converting
  // an out-of-range double to uint64_t is undefined.
  if (!(us > 0)) return 0;
  if (us >= 18446744073709551616.0) return std::numeric_limits<uint64_t>::max();
  return static_cast<uint64_t>(us);
}

Result<std::string> absolute_input(const std::string& path, std::string_view what) {
  std::error_code ec;
  if (path.empty() || !std::filesystem::is_regular_file(path, ec)) {
    return fail("Input {} file does not exist or is not a regular file: '{}'", what, path);
  }
  auto absolute = std::filesystem::absolute(path, ec);
  if (ec) return fail("Input {} file path cannot be resolved: '{}'", what, path);
  // Returned absolute and lexically normal, so the session folders later taken from its parent
  // path are full paths.
  return absolute.lexically_normal().string();
}


// FFmpeg puts the reason for giving up last; its first lines are the banner.
std::string last_line(std::string_view text) {
  // Trailing blanks and newlines are cut first, so output that ends in a newline still yields its
  // last text line; empty output gives a fixed message.
  const size_t end = text.find_last_not_of(" \t\r\n");
  if (end == std::string_view::npos) return "no diagnostic output";
  text = text.substr(0, end + 1);
  const size_t start = text.find_last_of("\r\n");
  return std::string(start == std::string_view::npos ? text : text.substr(start + 1));
}

struct AttemptOutcome {
  bool succeeded = false;
  std::string stderr_tail;
};

// One FFmpeg run: progress from standard output, error output kept for the
// failure text. Reads to the end of both pipes, then waits for the exit.
AttemptOutcome run_attempt(const std::string& ffmpeg_path, std::vector<std::string> args,
                           DirectProgressReader reader, const ExportProgressSink& sink) {
  platform::SpawnOptions options;
  options.program = ffmpeg_path;
  options.args = std::move(args);
  options.stdout_mode = platform::StdioMode::Pipe;
  options.stderr_mode = platform::StdioMode::Pipe;
  auto child = platform::ChildProcess::spawn(options);
  // A spawn failure reports its error text as the tail, so it becomes the reason in the final
  // failure message if no later encoder succeeds.
  if (!child) return {false, child.error()};

  std::string stderr_tail;
  // Error output is drained on its own thread while this one reads progress, so FFmpeg never
  // stalls on a full error pipe that nobody reads.
  std::jthread stderr_reader([&] {
    std::array<std::byte, 8192> buffer{};
    while (true) {
      auto got = child->read_stderr(buffer);
      if (!got || *got == 0) break;
      stderr_tail.append(reinterpret_cast<const char*>(buffer.data()), *got);
      // Once past 32 KiB the text is cut to its last 16 KiB, so it stays bounded and the trim runs
      // at most once per 16 KiB appended.
      if (stderr_tail.size() > 2 * kStderrTailBytes) stderr_tail.erase(0, stderr_tail.size() - kStderrTailBytes);
    }
  });

  LineSplitter splitter;
  auto report = [&](const std::vector<std::string>& lines) {
    for (const auto& line : lines) {
      for (const auto& event : reader.read_line(line)) sink(event);
    }
  };
  std::array<std::byte, 8192> buffer{};
  while (true) {
    auto got = child->read_stdout(buffer);
    if (!got || *got == 0) break;
    report(splitter.feed(std::string_view(reinterpret_cast<const char*>(buffer.data()), *got)));
  }
  // Flushes a last progress line that had no closing newline.
  report(splitter.finish());
  // The join must come before stderr_tail is moved out, since the reader thread writes to it until
  // the pipe closes.
  stderr_reader.join();
  return {child->wait().success(), std::move(stderr_tail)};
}

}  // namespace

const std::vector<LadderEncoder>& direct_export_ladder() {
  // Tried in this order, hardware encoders first; libx264 comes last as the software encoder.
  static const std::vector<LadderEncoder> ladder = {
      {"h264_nvenc", {"-preset", "p7", "-tune", "hq", "-rc", "vbr", "-cq", "19"}},
      {"h264_amf", {"-quality", "quality"}},
      {"h264_qsv", {"-global_quality", "20"}},
      {"libx264", {"-preset", "veryfast", "-crf", "18"}},
  };
  return ladder;
}

std::string_view direct_export_scale(std::string_view resolution) {
  // Only exactly "4K" scales to 2160p; any other resolution text gets 1080p.
  return resolution == "4K" ? "3840:2160" : "1920:1080";
}

std::string shortest_seconds_text(double seconds) {
  // Large enough for the fixed form of any finite double, which can run to more than 300 digits.
  std::array<char, 400> text{};
  const auto written = std::to_chars(text.data(), text.data() + text.size(), seconds, std::chars_format::fixed);
  return std::string(text.data(), written.ptr);
}

std::string direct_export_audio_filter(const ExportConfig& config) {
  std::string filter = "aresample=async=1000:min_hard_comp=0.010000:first_pts=0";
  // When enhance_audio compares equal to false, only the resampling runs; otherwise the cleanup
  // chain is appended to it.
  if (config.enhance_audio == false) return filter;
  float nr = 12.0f;
  if (config.noise_reduction) {
    // Maps 0 to 100, clamped, onto 3 to 20: 50 gives 0.5*17+3 = 11.5, which rounds to 12, the same
    // value used when no setting is given.
    nr = std::round(static_cast<float>(std::min<uint32_t>(*config.noise_reduction, 100)) / 100.0f * 17.0f + 3.0f);
  }
  float gain = 0.0f;
  // 50 is neutral and each step away is 0.4 dB, so 100 gives +20 dB and 0 gives -20 dB.
  if (config.volume_boost) gain = std::round((static_cast<float>(*config.volume_boost) - 50.0f) * 0.4f);
  return fmt::format(
      "{},highpass=f=75,afftdn=nr={}:nf=-40,equalizer=f=300:width_type=o:width=1.0:g=-1.5,"
      "loudnorm=I=-16:TP=-1.5:LRA=11,volume={}dB",
      filter, whole_float_text(nr), whole_float_text(gain));
}

std::string fallback_output_folder() {
  if (!tools::app_handle_stored()) {
    // The stand-in for a fixed top-level exports folder: one in the home folder.
    return platform::known_folder(platform::KnownFolder::Home).value_or(".") + "/TavletExports";
  }
  return platform::known_folder(platform::KnownFolder::Videos).value_or(".") + "/Tavlet";
}

Result<std::string> fallback_output_path(const ExportConfig& config, const std::string& folder) {
  // The resolution becomes part of the file name, so it is limited to letters, digits, '_' and
  // '-', at most 32 of them, which keeps separators and dots out of the name.
  if (!is_name_part(config.resolution)) {
    return fail("Cannot name the export file after resolution '{}': use letters, digits, '_' or '-'",
                config.resolution);
  }
  if (std::ranges::find(kOutputFormats, config.format) == kOutputFormats.end()) {
    return fail("Unsupported export format '{}': use mp4, mov or mkv", config.format);
  }
  // For example 1080p at 60 fps as mp4 gives <folder>/export_1080p_60.mp4; any backslashes from
  // the folder are then turned into '/'.
  std::string path = fmt::format("{}/export_{}_{}.{}", folder, config.resolution, config.fps, config.format);
  std::ranges::replace(path, '\\', '/');
  return path;
}

std::vector<std::string> direct_export_args(const ExportConfig& config, const DirectExportPaths& paths,
                                            const LadderEncoder& encoder) {
  const double start_s = static_cast<double>(config.in_time_ms) / 1000.0;
  // An out time that is not after the in time gives length 0 rather than wrapping the unsigned
  // difference.
  const uint64_t length_ms = config.out_time_ms > config.in_time_ms ? config.out_time_ms - config.in_time_ms : 0;
  std::vector<std::string> args = {
      "-y", "-i", paths.video, "-i", paths.audio,
      "-ss", shortest_seconds_text(start_s),
      "-t", shortest_seconds_text(static_cast<double>(length_ms) / 1000.0),
      "-vf", fmt::format("scale={}:flags=lanczos,fps={}", direct_export_scale(config.resolution), config.fps),
      "-r", std::to_string(config.fps),
      "-fps_mode", "cfr",
      "-af", direct_export_audio_filter(config),
      "-c:v", std::string(encoder.name)};
  for (auto option : encoder.options) args.emplace_back(option);
  // -progress pipe:1 makes FFmpeg write key=value progress blocks to standard output, which
  // run_attempt reads.
  for (std::string_view tail : {"-c:a", "aac", "-b:a", "320k", "-progress", "pipe:1"}) args.emplace_back(tail);
  args.emplace_back("-f");
  // The muxer is taken from the path FFmpeg actually writes, the temporary file, with the
  // requested format as the fallback.
  args.emplace_back(output_muxer(config, paths.output));
  args.push_back(paths.output);
  return args;
}

void emit_export_progress(const ExportProgress& progress) { emit_event("export-progress", to_json(progress)); }

Result<std::string> run_direct_export(const ExportConfig& config, const ExportProgressSink& sink) {
  return run_direct_export_with(config, tools::find_ffmpeg(), sink);
}

Result<std::string> run_direct_export_with(const ExportConfig& config, const std::string& ffmpeg_path,
                                           const ExportProgressSink& sink) {
  kLog.info("Starting Hardware Accelerated Export Pipeline for {}", debug_text(config));
  auto video = absolute_input(config.input_video_path, "video");
  if (!video) return std::unexpected(video.error());
  auto audio = absolute_input(config.input_audio_path, "audio");
  if (!audio) return std::unexpected(audio.error());

  std::string output = config.output_path;
  if (output.empty()) {
    const std::string folder = fallback_output_folder();
    auto fallback = fallback_output_path(config, folder);
    if (!fallback) return fallback;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);  // a failure shows as failed attempts
    output = *fallback;
  }

  // FFmpeg truncates its output before it reads a frame: an output that is one
  // of the inputs, or another file of their sessions, would be lost.
  const std::filesystem::path sessions[] = {std::filesystem::path(*video).parent_path(),
                                            std::filesystem::path(*audio).parent_path()};
  const std::filesystem::path inputs[] = {*video, *audio};
  if (auto allowed = check_export_output(output, sessions, inputs); !allowed) return std::unexpected(allowed.error());

  const uint64_t length_ms = config.out_time_ms > config.in_time_ms ? config.out_time_ms - config.in_time_ms : 0;
  // For example, in at 1000 ms and out at 61000 ms give 60 s, so 60,000,000 microseconds become
  // the progress total.
  const uint64_t total_us = saturating_us(static_cast<double>(length_ms) / 1000.0);
  std::string last_stderr;
  for (const auto& encoder : direct_export_ladder()) {
    kLog.info("Attempting encode with codec '{}'...", encoder.name);
    // Each attempt fills a fresh file of its own, renamed over the output when whole:
    // a link planted under the (predictable) output name is replaced, never written through.
    auto temporary = create_temporary_output(output);
    if (!temporary) return fail("Export failed: could not write '{}': {}", output, temporary.error());
    const DirectExportPaths paths{*video, *audio, tools::ffmpeg_file_arg(temporary->string())};
    auto outcome = run_attempt(ffmpeg_path, direct_export_args(config, paths, encoder),
                               DirectProgressReader(total_us, config.fps, output), sink);
    // Only a successful run is committed; a failed one removes its temporary file and keeps its
    // error tail, so the final message reports the last encoder tried.
    if (outcome.succeeded) {
      if (auto committed = commit_temporary_output(*temporary, output); !committed) {
        return fail("Export failed: could not write '{}': {}", output, committed.error());
      }
      kLog.info("Export finished using codec '{}' -> {}", encoder.name, output);
      return output;
    }
    std::error_code ec;
    std::filesystem::remove(*temporary, ec);
    last_stderr = std::move(outcome.stderr_tail);
  }
  kLog.error("Export failed with every encoder -> {}", output);
  // The reason given is the last non-blank line of the last encoder's error output.
  return fail("Export failed with every H.264 encoder (h264_nvenc, h264_amf, h264_qsv, libx264): {}",
              last_line(last_stderr));
}

}  // namespace tavlet::exporter
