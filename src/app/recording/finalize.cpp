/*
 * Finishes a stopped recording's session folder in two stages. finalize_session finishes the
 * screen video, waits for the webcam and audio recorders, measures the webcam delay and writes it
 * to the manifest, and reports which sound tracks exist. finish_mixed_video then mixes those
 * tracks into the screen video with an FFmpeg child and renames the finished part file into place.
 * When there is no sound, or the mix fails for any reason other than a full disk, it copies the
 * screen video instead. Progress goes out through tools.report by step name, and the announce
 * functions emit the events that carry the results.
 */
#include "app/recording/finalize.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>

#include "app/exit.h"
#include "app/recording/screen_finish.h"
#include "base/events.h"
#include "base/log.h"
#include "capture/session_files.h"
#include "platform/child_process.h"
#include "tools/app_log.h"
#include "tools/exit_status_text.h"
#include "tools/ffmpeg_args.h"
#include "tools/ffmpeg_diagnostics.h"
#include "tools/ffmpeg_locator.h"
#include "tools/media_probe.h"

namespace tavlet::app {
namespace {

const Logger kLog{"Tavlet"};

// Starts every sound branch: stereo at 48000 Hz plus a short fade-in at its start.
constexpr std::string_view kBranchHead = "aformat=channel_layouts=stereo:sample_rates=48000,afade=t=in:ss=0:d=0.04";
constexpr std::string_view kStereo48k = "aformat=channel_layouts=stereo:sample_rates=48000";
// Used on the microphone only: high-pass, noise reduction, a gate, four equalizer bands, a
// compressor and loudness normalization, in that order.
constexpr std::string_view kVoiceChain =
    "highpass=f=80,afftdn=nr=20:nf=-38:tn=1,agate=threshold=0.032:ratio=6.0:range=0.005:attack=10:release=180:"
    "detection=rms,equalizer=f=130:width_type=o:width=1.2:g=3.2,equalizer=f=400:width_type=o:width=1.0:g=-2.5,"
    "equalizer=f=3600:width_type=o:width=1.3:g=3.0,equalizer=f=9000:width_type=h:width=2500:g=1.5,"
    "acompressor=threshold=-18dB:ratio=2.8:attack=15:release=120:makeup=1.5dB,loudnorm=I=-16:TP=-1.5:LRA=9";

// Follows links to a target. Any error reads as "no file".
bool file_exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

// `from` copied to `part`, then renamed over `to`.
bool copy_replacing(const std::string& from, const std::string& part, const std::string& to) {
  // On any failure the part file is removed so no half copy is left behind. `to` is replaced only
  // by the rename.
  std::error_code ec;
  std::filesystem::copy_file(from, part, std::filesystem::copy_options::overwrite_existing, ec);
  if (!ec) std::filesystem::rename(part, to, ec);
  if (!ec) return true;
  std::error_code ignored;
  std::filesystem::remove(part, ignored);
  return false;
}

// The quoted form of a path: double quotes, each backslash doubled.
std::string quoted_path(std::string_view path) {
  std::string out = "\"";
  for (char c : path) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

// Starts from the recorder's clock delay. It switches to the delay measured from the files only
// when both files exist, both durations are known and their difference is in range. If any of
// these is missing, the clock value is kept.
uint64_t measure_webcam_delay(const std::string& session_dir, RecorderSet& recorders, const FinalizeTools& tools) {
  uint64_t delay_ms = webcam_clock_delay_ms(recorders.webcam_clock());
  const std::string screen = finalize_file(session_dir, capture::kRawScreenFile);
  const std::string webcam = finalize_file(session_dir, kWebcamFile);
  if (!file_exists(screen) || !file_exists(webcam)) return delay_ms;
  const auto screen_secs = tools.media_duration(screen);
  if (!screen_secs) return delay_ms;
  const auto webcam_secs = tools.media_duration(webcam);
  if (!webcam_secs) return delay_ms;
  if (const auto file_delay = webcam_file_delay_ms(*screen_secs, *webcam_secs)) {
    delay_ms = *file_delay;
    kLog.info("Ground-truth webcam delay calculated: {}ms (screen={:.3f}s, cam={:.3f}s)", delay_ms, *screen_secs,
              *webcam_secs);
  }
  return delay_ms;
}

// The seconds of `out_time_us=` lines in FFmpeg's progress output, one
// piece of the pipe at a time; `on_time` is called with each.
class ProgressLines {
 public:
  explicit ProgressLines(std::function<void(double)> on_time) : on_time_(std::move(on_time)) {}
  // Bytes build up until a newline, so a line split across two pieces still parses. Characters
  // past the first 256 of a line are dropped.
  void feed(std::string_view piece) {
    for (char c : piece) {
      if (c != '\n') {
        if (line_.size() < 256) line_ += c;
        continue;
      }
      constexpr std::string_view kKey = "out_time_us=";
      if (line_.starts_with(kKey)) {
        int64_t micros = 0;
        const char* first = line_.data() + kKey.size();
        // For example, "out_time_us=1500000" reports 1.5. A negative value, or one with no digits,
        // is ignored.
        const auto [end, ec] = std::from_chars(first, line_.data() + line_.size(), micros);
        if (ec == std::errc() && end != first && micros >= 0) on_time_(static_cast<double>(micros) / 1e6);
      }
      line_.clear();
    }
  }

 private:
  std::function<void(double)> on_time_;
  std::string line_;
};

// Matches the error texts for a full disk or an exhausted disk quota.
bool says_disk_full(std::string_view text) {
  return text.find("No space left") != std::string_view::npos ||
         text.find("Disk quota exceeded") != std::string_view::npos;
}

// Runs the mux, reporting how far it is against the screen video's length
// (`total_secs`, 0 when unknown); the failure text (with FFmpeg's own words)
// when it did not succeed.
Status run_mux(const std::string& session_dir, bool has_mic, bool has_system, double total_secs,
               const FinalizeTools& tools) {
  // "-progress pipe:1" makes FFmpeg write key=value progress lines on stdout, which ProgressLines
  // reads. "-nostdin" keeps FFmpeg from reading the program's input.
  platform::SpawnOptions options;
  options.program = tools.find_ffmpeg();
  options.args = {"-nostdin", "-hide_banner", "-nostats", "-progress", "pipe:1"};
  for (std::string& arg : mux_arguments(session_dir, has_mic, has_system, total_secs)) {
    options.args.push_back(std::move(arg));
  }
  options.stdout_mode = platform::StdioMode::Pipe;
  options.stderr_mode = platform::StdioMode::Pipe;
  // Nobody waits for it: the next recording keeps the cores.
  options.background_priority = true;
  // Its file is renamed into place only by this program.
  options.killed_with_program = true;
  kLog.info("Background: Muxing audio into video using {}...", quoted_path(options.program));
  auto child = platform::ChildProcess::spawn(options);
  // If the spawn fails, its error text becomes the returned Status.
  if (!child) return std::unexpected(std::move(child.error()));

  std::string stderr_text;
  bool timed_out = false;
  {
    std::mutex mutex;
    std::condition_variable ended_cv;
    bool ended = false;
    // stderr drained beside the progress pipe, so neither can fill and stall FFmpeg.
    std::jthread stderr_reader([&] {
      std::array<std::byte, 4096> buffer;
      while (true) {
        auto got = child->read_stderr(buffer);
        if (!got || *got == 0) break;
        // Each chunk is appended. Once the text passes 256 KiB, everything except the last 64 KiB
        // is dropped.
        stderr_text.append(reinterpret_cast<const char*>(buffer.data()), *got);
        // Only the tail names the failure.
        if (stderr_text.size() > (256u << 10)) stderr_text.erase(0, stderr_text.size() - (64u << 10));
      }
    });
    std::jthread watchdog([&] {
      std::unique_lock lock(mutex);
      // Waits up to mux_timeout for the main thread to mark the child as ended. If the time runs
      // out, it marks the timeout and kills the child so the reads below can end.
      if (!ended_cv.wait_for(lock, tools.mux_timeout, [&] { return ended; })) {
        timed_out = true;
        child->kill();
      }
    });
    ProgressLines progress([&](double secs) {
      // Progress is reported only when the length is known, and the fraction is clamped. For
      // example, 45 s into a 90 s video reports 0.5, and a run past the expected length reports
      // 1.0.
      if (tools.report && total_secs > 0) tools.report("mix", std::clamp(secs / total_secs, 0.0, 1.0));
    });
    std::array<std::byte, 4096> buffer;
    // This loop reads stdout until end of file or a read error, and is the main wait for FFmpeg.
    while (true) {
      auto got = child->read_stdout(buffer);
      if (!got || *got == 0) break;
      progress.feed(std::string_view(reinterpret_cast<const char*>(buffer.data()), *got));
    }
    // Joined before wait() so that stderr_text is complete when it is checked.
    stderr_reader.join();
    const platform::ExitStatus status = child->wait();
    {
      std::lock_guard lock(mutex);
      // Set under the mutex so the watchdog cannot miss it between checking the flag and starting
      // to wait.
      ended = true;
    }
    ended_cv.notify_all();
    watchdog.join();
    // Checked first, because a killed child's exit status would otherwise read as an ordinary
    // failure.
    if (timed_out) return fail("FFmpeg did not finish within {} s", tools.mux_timeout.count() / 1000);
    // FFmpeg may end with 0 after a failed write (a full disk at the file's end).
    if (says_disk_full(stderr_text)) return fail("No space left on device for the mixed video");
    if (!status.success()) {
      return fail("FFmpeg ended with {}: {}", tools::exit_status_text(status),
                  tools::summarize_ffmpeg_stderr(stderr_text, std::string()));
    }
  }
  // Whole only with its movie header, which is written last.
  if (!finished_video_seconds(finalize_file(session_dir, kMuxedPartFile))) {
    return fail("FFmpeg left an incomplete file: {}", tools::summarize_ffmpeg_stderr(stderr_text, std::string()));
  }
  return ok();
}

}  // namespace

// Returns zero when the webcam never started or its first frame is not after the start. Otherwise
// it returns the gap in whole milliseconds, capped at kMaxClockDelayMs. For example, a start at
// 1,000,000,000 ns and a first frame at 1,250,700,000 ns give 250.
uint64_t webcam_clock_delay_ms(const WebcamClock& clock) {
  if (clock.start_time_ns == 0 || clock.first_frame_time_ns <= clock.start_time_ns) return 0;
  return std::min<uint64_t>((clock.first_frame_time_ns - clock.start_time_ns) / 1'000'000, kMaxClockDelayMs);
}

// For example, a screen video 0.3456 s longer than the webcam video gives 346. A webcam video at
// least as long as the screen, or a gap beyond kMaxFileDelaySecs, gives nothing, so the caller
// keeps the clock value.
std::optional<uint64_t> webcam_file_delay_ms(double screen_secs, double webcam_secs) {
  if (!std::isfinite(screen_secs) || !std::isfinite(webcam_secs)) return std::nullopt;
  const double difference = screen_secs - webcam_secs;
  if (difference <= 0.0 || difference > kMaxFileDelaySecs) return std::nullopt;
  return static_cast<uint64_t>(std::llround(difference * 1000.0));
}

// Input 1 is the mic when there is one and the system sound otherwise, so both single-track graphs
// read [1:a]. With both tracks, the system sound is mixed in at weight 0.8 and the mix lasts as
// long as the longer track. Every graph ends in the [a] label that mux_arguments maps.
std::string mux_filter_graph(bool has_mic, bool has_system) {
  if (has_mic && has_system) {
    return fmt::format("[1:a]{},{}[mic];[2:a]{}[sys];[mic][sys]amix=inputs=2:duration=longest:weights=1.0 0.8,{}[a]",
                       kBranchHead, kVoiceChain, kBranchHead, kStereo48k);
  }
  if (has_mic) return fmt::format("[1:a]{},{},{}[a]", kBranchHead, kVoiceChain, kStereo48k);
  return fmt::format("[1:a]{},{}[a]", kBranchHead, kStereo48k);
}

// Inputs are numbered in the order they are added here: 0 is the screen, then the mic, then the
// system sound. mux_filter_graph assumes this numbering. The video stream is copied unchanged, and
// only the sound is encoded, as AAC.
std::vector<std::string> mux_arguments(std::string_view session_dir, bool has_mic, bool has_system,
                                       double screen_secs) {
  // Paths go through ffmpeg_file_arg: a chosen output folder must not read as an option or a protocol.
  std::vector<std::string> args = {"-y", "-i", tools::ffmpeg_file_arg(finalize_file(session_dir, capture::kRawScreenFile))};
  if (has_mic) {
    args.push_back("-i");
    args.push_back(tools::ffmpeg_file_arg(finalize_file(session_dir, kMicTrackFile)));
  }
  if (has_system) {
    args.push_back("-i");
    args.push_back(tools::ffmpeg_file_arg(finalize_file(session_dir, kSystemTrackFile)));
  }
  for (std::string_view arg : {"-c:v", "copy", "-c:a", "aac", "-b:a", "192k", "-filter_complex"}) {
    args.emplace_back(arg);
  }
  args.push_back(mux_filter_graph(has_mic, has_system));
  for (std::string_view arg : {"-map", "0:v", "-map", "[a]"}) args.emplace_back(arg);
  if (screen_secs > 0) {
    // A sound track whose header claims more than was recorded (a damaged
    // WAV claiming 4 GB) must not stretch the video past its picture.
    args.emplace_back("-t");
    // For example, 12.5 s becomes "-t 12.500000".
    args.push_back(fmt::format("{:.6f}", screen_secs));
  }
  for (std::string_view arg : {"-f", "mp4"}) args.emplace_back(arg);
  // FFmpeg writes to the part file. finish_mixed_video renames it over the final name only after a
  // run that succeeded.
  args.push_back(tools::ffmpeg_file_arg(finalize_file(session_dir, kMuxedPartFile)));
  return args;
}

// A file of more than 100 bytes counts as a track. An absent, unreadable or near-empty file counts
// as no track.
bool audio_track_present(const std::string& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  return !ec && size > 100;
}

std::string finalize_file(std::string_view session_dir, std::string_view file) {
  return fmt::format("{}/{}", session_dir, file);
}

// report stays empty unless the caller sets it, so by default no progress is sent.
FinalizeTools default_finalize_tools() {
  FinalizeTools tools;
  tools.find_ffmpeg = [] { return tools::find_ffmpeg(); };
  tools.media_duration = [](const std::string& path) { return tools::get_video_duration(path); };
  return tools;
}

// Returns empty text when the screen video was finished. Otherwise it returns a notice for the
// user, worded for a full disk when the error says so.
std::string finish_screen_step(const std::string& session_dir, const FinalizeTools& tools) {
  auto finished = finish_screen_recording(session_dir, tools.find_ffmpeg());
  if (finished) return {};
  const bool no_space = finished.error().find("No space left") != std::string::npos;
  return fmt::format("The screen video could not be finished{}: {}. The recording is kept; {}",
                     no_space ? " because the disk is full" : "", finished.error(),
                     no_space ? "free some disk space and open it again to finish it."
                              : "open it again to try once more.");
}

// The order matters. The screen video is finished before the webcam delay is measured against its
// length, and the audio recorders are awaited before the tracks are checked by size. If the webcam
// does not finish in time, there is no further wait; the measurement uses whatever is on disk.
FinalizeOutcome finalize_session(const std::string& session_dir, RecorderSet& recorders, const FinalizeTools& tools) {
  const auto report = [&](std::string_view step) {
    // -1 marks a step that has no fraction.
    if (tools.report) tools.report(step, -1.0);
  };
  // Each step's time is logged: the sum is what the editor waits for after a stop.
  const auto began = std::chrono::steady_clock::now();
  auto step_began = began;
  // Returns the time since the last call, or since the start, and restarts the step clock.
  const auto step_ms = [&] {
    const auto now = std::chrono::steady_clock::now();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - step_began).count();
    step_began = now;
    return ms;
  };
  FinalizeOutcome outcome;
  // First: the webcam delay is measured against the finished screen video.
  report("video");
  outcome.notice = finish_screen_step(session_dir, tools);
  kLog.info("Background: screen video finished in {} ms", step_ms());
  report("webcam");
  kLog.info("Background: Waiting for webcam recorder to finish writing...");
  recorders.wait_webcam_done(kWebcamFinishTimeout);
  kLog.info("Background: Webcam recorder finished in {} ms.", step_ms());

  outcome.webcam_delay_ms = measure_webcam_delay(session_dir, recorders, tools);
  recorders.write_webcam_pauses(session_dir);
  // Written even when the delay is 0, so every finish leaves a delay in the manifest.
  capture::add_webcam_delay_to_manifest(session_dir, outcome.webcam_delay_ms);

  // A track still being written would be mixed cut short or read as absent.
  report("audio");
  if (!recorders.wait_audio_done(kAudioFinishTimeout)) {
    kLog.error("Background: audio tracks not finished after {} ms; mixing what is there",
               kAudioFinishTimeout.count());
    tools::app_log(fmt::format("[Tavlet] Audio tracks not finished after {} ms in {}", kAudioFinishTimeout.count(),
                               session_dir));
  }
  kLog.info("Background: webcam delay and audio tracks done in {} ms; {} ms since the stop's finish began",
            step_ms(), std::chrono::duration_cast<std::chrono::milliseconds>(step_began - began).count());
  // Each lost-source notice is added after any screen notice, separated by a space.
  for (const std::string& lost : recorders.lost_audio_sources()) {
    outcome.notice = outcome.notice.empty() ? lost : outcome.notice + " " + lost;
  }
  outcome.has_mic = audio_track_present(finalize_file(session_dir, kMicTrackFile));
  outcome.has_system = audio_track_present(finalize_file(session_dir, kSystemTrackFile));

  const std::string screen = finalize_file(session_dir, capture::kRawScreenFile);
  // Without a screen video, video_path stays empty and the problem is only logged.
  if (file_exists(screen)) {
    outcome.video_path = screen;
  } else {
    kLog.error("Background: the session {} has no screen video", session_dir);
    tools::app_log(fmt::format("[Tavlet] The session {} has no screen video", session_dir));
  }
  return outcome;
}

// On success, returns the made video's path with no notice. A full disk gives an empty path with a
// notice. A missing screen video, a failed copy, or a mix cut off by the exit gives an empty path
// alone.
MixedVideo finish_mixed_video(const std::string& session_dir, const FinalizeOutcome& outcome,
                              const FinalizeTools& tools) {
  const std::string screen = finalize_file(session_dir, capture::kRawScreenFile);
  const std::string part = finalize_file(session_dir, kMuxedPartFile);
  const std::string muxed = finalize_file(session_dir, kMuxedVideoFile);
  if (!file_exists(screen)) return {};
  const std::string name = std::filesystem::path(session_dir).filename().string();
  std::error_code ec;
  bool made = false;
  if (outcome.has_mic || outcome.has_system) {
    if (tools.report) tools.report("mix", 0.0);
    // The length comes from the finished screen file, with the probe as a fallback. 0 means
    // unknown, which drops both -t and the progress fractions.
    double total_secs = finished_video_seconds(screen).value_or(0.0);
    if (total_secs <= 0) total_secs = tools.media_duration(screen).value_or(0.0);
    Status mux = ok();
    // A system_error thrown while the mix runs, such as a thread that cannot start, becomes an
    // ordinary mix failure.
    try {
      mux = run_mux(session_dir, outcome.has_mic, outcome.has_system, total_secs, tools);
    } catch (const std::system_error& e) {
      mux = fail("cannot follow the mix: {}", e.what());
    }
    if (mux) std::filesystem::rename(part, muxed, ec);
    // The mix counts only if FFmpeg succeeded and the rename worked. `why` then takes either the
    // rename's message or FFmpeg's text.
    made = mux.has_value() && !ec;
    if (!made) {
      const std::string why = mux ? ec.message() : mux.error();
      std::error_code ignored;
      std::filesystem::remove(part, ignored);  // what FFmpeg left
      if (exit_under_way()) {
        // Ended with the program: made again at the next start.
        kLog.info("Background: the mix of '{}' was cut off by the exit", session_dir);
        return {};
      }
      kLog.error("Background: Muxing audio failed: {}", why);
      tools::app_log(fmt::format("[Tavlet] Muxing audio into {} failed: {}", muxed, why));
      // A full disk, seen either in FFmpeg's text or in the rename, stops here and no copy is
      // made.
      if (says_disk_full(why) || ec == std::errc::no_space_on_device) {
        // A silent copy would stand for the video with its sound for good.
        return {std::string(),
                fmt::format("The video of \"{}\" with its sound could not be made because the disk is full. The "
                            "recording and its sound tracks are kept; free some disk space and open it again to "
                            "make it.",
                            name)};
      }
    }
  }
  // Reached when there are no sound tracks, or after a mix failure other than a full disk. The
  // screen video is copied so that the final name still exists.
  if (!made) {
    made = copy_replacing(screen, part, muxed);
    if (!made) {
      kLog.error("Background: could not copy {} to {}", screen, muxed);
      tools::app_log(fmt::format("[Tavlet] Could not make {} from {}", muxed, screen));
    }
  }
  return {made ? muxed : std::string(), {}};
}

void announce_recording_stopped(uint64_t duration_secs, const std::string& session_dir,
                                const std::string& video_path, const std::string& notice) {
  nlohmann::ordered_json payload;
  payload["duration_secs"] = duration_secs;
  payload["session_dir"] = session_dir;
  payload["video_path"] = video_path;
  if (!notice.empty()) payload["notice"] = notice;
  emit_event("recording-stopped", payload);
  kLog.info("Background: Recording session ready in '{}' after {}s", session_dir, duration_secs);
}

void announce_session_finished(const std::string& session_dir, const MixedVideo& mixed) {
  nlohmann::ordered_json payload;
  payload["session_dir"] = session_dir;
  payload["video_path"] = mixed.path;
  if (!mixed.notice.empty()) payload["notice"] = mixed.notice;
  emit_event("session-finished", payload);
  kLog.info("Background: Mixed video of '{}' {}", session_dir, mixed.path.empty() ? "could not be made" : "ready");
}

}  // namespace tavlet::app
