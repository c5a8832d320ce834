/*
 * Turns one recorded session folder into a finished MP4 by running a decoder, an in-process
 * compositor and an encoder. The run checks the folder and its input files, probes the screen
 * video once in the background, chooses the audio, guards the output name and derives the timing
 * (frame-aligned cuts, speed ratio, net frame count). It then starts the compositor and an
 * optional webcam feed and drives run_frame_pipeline into a temporary file that replaces the
 * target only on success. Two process-wide atomics tie the entry points together: the running flag
 * admits one export at a time, and the cancel flag is cleared when a run starts and polled by the
 * pipeline.
 */
#include "export/offline_export.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>

#include <fmt/format.h>

#include "base/events.h"
#include "compositor/compositor.h"
#include "compositor/motion_clock.h"
#include "compositor/yuv_compose.h"
#include "export/compositor_settings.h"
#include "export/export_encoder_command.h"
#include "export/export_output.h"
#include "export/export_progress.h"
#include "export/export_webcam_feed.h"
#include "platform/child_process.h"
#include "platform/regular_file.h"
#include "tools/app_log.h"
#include "tools/encoder_choice.h"
#include "tools/ffmpeg_args.h"
#include "tools/ffmpeg_diagnostics.h"
#include "tools/ffmpeg_locator.h"
#include "tools/media_facts_cache.h"
#include "tools/media_probe.h"

namespace tavlet::exporter {
namespace fs = std::filesystem;
namespace {

// Raised by cancel_offline_export from any thread and polled by the pipeline through its address;
// each run clears it first, so a cancel that arrives before a run starts is lost.
std::atomic<bool> g_cancel_requested{false};
// Set and tested in one exchange by start_offline_export, so two starts at the same moment cannot
// both get through.
std::atomic<bool> g_export_running{false};

// An all-whitespace text gives an empty view; "  a b \n" gives "a b". The result points into the
// caller's storage.
std::string_view trim(std::string_view s) {
  const auto* ws = " \t\r\n\f\v";
  const size_t b = s.find_first_not_of(ws);
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

// Every ffprobe start costs a few tenths of a second of CPU on the cores the
// encoder is about to need, so each video is asked once for all the export
// wants of it, and not again when the program already asked (the recording's
// end, the project's opening, an earlier export).
std::optional<tools::MediaFacts> media_facts(const std::string& ffprobe, const fs::path& file) {
  // The cache answers in two layers: an empty outer optional means the file was never asked, so a
  // fresh probe runs; an empty inner one means an earlier probe found nothing, which is returned
  // without probing again.
  if (auto cached = tools::probe_media_facts_cached(ffprobe, file.string())) {
    if (!*cached) return std::nullopt;
    return **cached;
  }
  return tools::probe_media_facts_with(ffprobe, file.string());
}

// A regular file of more than 1024 bytes.
bool usable_file(const fs::path& p) {
  std::error_code ec;
  // With an error code, file_size answers the largest uintmax_t, which is well above 1024, so the
  // trailing !ec keeps an unreadable size from passing. A file of exactly 1024 bytes is refused.
  return fs::is_regular_file(p, ec) && fs::file_size(p, ec) > 1024 && !ec;
}

// Every file of the session the export (or a probe it starts) may read. A
// FIFO or a device under one of these names would hold a reader for good.
constexpr const char* kSessionInputs[] = {"raw_screen.mp4",         "muxed_screen.mp4",     "raw_webcam.mp4",
                                          "mic_track.wav",          "system_audio_track.wav", "timestamps.bin",
                                          "tracking_events.json",   "capture_manifest.json"};

// symlink_status looks at the name itself, so a link is still checked even when its target is
// missing; names that are absent are skipped.
Status check_session_inputs(const fs::path& dir) {
  for (const char* name : kSessionInputs) {
    const fs::path path = dir / name;
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(path, ec))) continue;
    if (auto size = platform::regular_file_size(path, UINT64_MAX); !size)
      return fail("Export failed: the session file '{}' cannot be read: {}", path.string(), size.error());
  }
  return ok();
}

// A nonzero signal takes precedence over the exit code.
std::string status_text(const platform::ExitStatus& s) {
  if (s.signal != 0) return fmt::format("ExitStatus(signal: {})", s.signal);
  return fmt::format("ExitStatus(ExitStatus({}))", s.code);
}

// Errors are ignored: this only runs on paths that are already failing, and the file may never
// have been created.
void remove_quietly(const fs::path& p) {
  std::error_code ec;
  fs::remove(p, ec);
}

// `has_audio` answers for a screen video whether it holds sound.
template <class HasAudio>
AudioInputs choose_audio(const OfflineExportConfig& c, const fs::path& dir, HasAudio has_audio) {
  // Order of choice: the mic and system wav tracks (mic first and flagged), then the configured
  // extra audio file, then the first screen video with sound. When nothing qualifies, the tracks
  // stay empty.
  AudioInputs a;
  if (usable_file(dir / "mic_track.wav")) {
    a.tracks.push_back((dir / "mic_track.wav").string());
    a.first_is_mic = true;
  }
  if (usable_file(dir / "system_audio_track.wav"))
    a.tracks.push_back((dir / "system_audio_track.wav").string());
  if (!a.tracks.empty()) return a;
  const std::string extra(trim(c.input_audio_path));
  if (!extra.empty() && usable_file(extra)) return {{extra}, true};
  // Muxed comes before raw here, while the picture source below prefers raw, so sound and pictures
  // may come from different files.
  for (const char* name : {"muxed_screen.mp4", "raw_screen.mp4"}) {
    const fs::path p = dir / name;
    std::error_code ec;
    if (fs::exists(p, ec) && has_audio(p)) return {{p.string()}, false};
  }
  return a;
}

Result<std::string> run_offline_export(const OfflineExportConfig& settings,
                                       const OfflineExportOptions& options) {
  // The previous value is discarded, which drops any cancel left over from an earlier run.
  g_cancel_requested.exchange(false);

  const FrameSize output = export_frame_size(settings);
  const uint32_t fps = clamp_fps(settings.fps);
  if (trim(settings.session_dir).empty())
    return fail("Export failed: no recording session directory was provided");
  if (trim(settings.output_path).empty()) return fail("Export failed: no output file was selected");
  // Outside input names the folder: it must be an existing absolute folder.
  const fs::path dir(settings.session_dir);
  std::error_code ec;
  // A relative folder is refused whatever the working folder is.
  if (!dir.is_absolute() || !fs::is_directory(dir, ec))
    return fail("Export failed: the session directory '{}' is not an existing absolute folder",
                settings.session_dir);

  if (auto inputs = check_session_inputs(dir); !inputs) {
    tools::app_log(fmt::format("[OfflineExport] {}", inputs.error()));
    return std::unexpected(inputs.error());
  }

  if (auto low = low_space_message(free_disk_bytes(settings.output_path))) {
    tools::app_log(fmt::format("[OfflineExport] {}", *low));
    return std::unexpected(*low);
  }

  fs::path source_video;
  // If exists fails, the error leaves the name counted as absent.
  if (fs::exists(dir / "raw_screen.mp4", ec)) source_video = dir / "raw_screen.mp4";
  else if (fs::exists(dir / "muxed_screen.mp4", ec)) source_video = dir / "muxed_screen.mp4";
  else return fail("No source video found in session directory '{}'", settings.session_dir);

  ExportTools tools = options.tools;
  if (tools.ffprobe.empty()) tools.ffprobe = tools::find_ffprobe();
  // One run answers the screen video's size, length and sound, beside the
  // audio choice and the duration reads.
  std::shared_future<std::optional<tools::MediaFacts>> source_facts =
      std::async(std::launch::async, [ffprobe = tools.ffprobe, video = source_video] {
        return media_facts(ffprobe, video);
      }).share();
  // The shared future lets this callback and the later readers each call get(), which blocks until
  // the single probe finishes. Only a screen video other than the source starts a probe of its
  // own.
  const AudioInputs audio = choose_audio(settings, dir, [&](const fs::path& video) {
    if (video == source_video) return source_facts.get() && source_facts.get()->has_audio;
    const auto facts = media_facts(tools.ffprobe, video);
    return facts && facts->has_audio;
  });
  // The lookup runs while the background probe is still working.
  if (tools.ffmpeg.empty()) tools.ffmpeg = tools::find_ffmpeg();

  // A failed export must never destroy what it reads, nor any other file of the session.
  const fs::path output_path(settings.output_path);
  // The webcam file is listed whether or not it exists, so the output can never take its name.
  std::vector<fs::path> inputs = {source_video, dir / "raw_webcam.mp4"};
  for (const auto& t : audio.tracks) inputs.emplace_back(t);
  const fs::path sessions[] = {dir};
  if (auto allowed = check_export_output(output_path, sessions, inputs); !allowed)
    return std::unexpected(allowed.error());

  const auto real = measure_real_duration(
      dir.string(), [&](const std::string& p) { return recorded_track_duration_ms(tools.ffprobe, p); });
  auto video_length = [&]() -> std::optional<double> {
    const auto& facts = source_facts.get();
    return facts ? facts->video_length_s : std::nullopt;
  };
  // A ratio is derived only when the real duration was measured; the video length it is compared
  // with may still be missing.
  const std::optional<double> speed_ratio = real ? decide_speed_ratio(real, video_length()) : std::nullopt;

  // The copy carries the frame-aligned cuts; the encoder command and the webcam decoder read it,
  // while the decoder arguments read the original in and out times.
  OfflineExportConfig copy = settings;
  const std::vector<CutRegion> cuts =
      align_cuts_to_frames(settings.cuts.value_or(std::vector<CutRegion>{}), settings.in_time_ms,
                           settings.out_time_ms, fps);
  copy.cuts = cuts;
  const uint64_t cut_ms = total_cut_ms(cuts);
  uint64_t end_ms = 0;
  // An end is derived only without an explicit out point; for example, a real length of 12.3456 s
  // gives 12345 ms (truncated). With no length known at all, it stays 0.
  if (settings.out_time_ms <= settings.in_time_ms) {
    if (real) end_ms = static_cast<uint64_t>(real->seconds * 1000.0);
    else if (auto v = video_length()) end_ms = static_cast<uint64_t>(*v * 1000.0);
  }
  const uint64_t net_frames =
      net_frame_count(settings.in_time_ms, settings.out_time_ms, end_ms, cut_ms, fps);
  const auto& facts = source_facts.get();
  // If the probe failed or gave no width, the work size is planned for 1920x1080.
  const FrameSize source = facts && facts->width ? FrameSize{*facts->width, *facts->height} : FrameSize{1920, 1080};
  const WorkSize work = work_size_for(source, output);

  fmt::print(
      "[OfflineExport] source {}x{} -> work {}x{} -> out {}x{} @{}fps, {} net frame(s) (cuts: "
      "{}ms), codec detection...\n",
      source.width, source.height, work.size.width, work.size.height, output.width, output.height,
      fps, net_frames, cut_ms);
  // This may be slow, which is why the line above says "codec detection..." first.
  if (tools.encoder.empty()) tools.encoder = tools::preferred_encoder();

  // A non-empty override skips the compositor and the webcam entirely, and compose_yuv stays
  // empty.
  FrameComposer compose = options.composer_override;
  YuvComposer compose_yuv;
  if (!compose) {
    // The scene the preview shows: events and keyframes beyond its end do not count.
    std::optional<double> scene_s = real ? std::optional(real->seconds) : video_length();
    // With no known length the scene is effectively unbounded, so no event or keyframe gets cut
    // off.
    const double scene_ms = scene_s ? *scene_s * 1000.0 : 1e300;
    std::vector<compositor::SourceCut> source_cuts;
    for (const CutRegion& cut : cuts) source_cuts.push_back({double(cut.start_ms), double(cut.end_ms)});
    struct Composing {
      std::unique_ptr<compositor::YuvFrameComposer> composer;
      std::unique_ptr<compositor::MotionClock> clock;
    };
    // The still layer is built while the decoder and the encoder start; the
    // first frame waits for it.
    std::shared_future<std::shared_ptr<Composing>> composing =
        std::async(std::launch::async, [look = compositor_settings_from(settings), source, work, scene_ms,
                                        in_ms = double(settings.in_time_ms), source_cuts]() mutable {
          // Everything is captured by value because the task outlives this block and runs in
          // parallel with it.
          auto c = std::make_shared<const compositor::Compositor>(compositor::make_compositor(
              source.width, source.height, work.size.width, work.size.height, std::move(look)));
          auto clock = std::make_unique<compositor::MotionClock>(compositor::motion_scene(*c, scene_ms), in_ms,
                                                                 std::move(source_cuts));
          // One shared pointer keeps the composer and its clock alive for every frame callback.
          return std::make_shared<Composing>(
              Composing{std::make_unique<compositor::YuvFrameComposer>(std::move(c)), std::move(clock)});
        }).share();
    // The webcam tile is drawn by the compositor from a decoder of its own,
    // one picture per output frame.
    std::shared_ptr<WebcamFeed> webcam;
    // A webcam that fails to start is only logged, and frames are then drawn without the tile.
    if (webcam_used(settings)) {
      const fs::path cam = dir / "raw_webcam.mp4";
      // The source video's length reuses the shared probe; any other file, including
      // raw_screen.mp4 when the source is muxed, is probed separately.
      const auto length_of = [&](const fs::path& video) -> std::optional<double> {
        if (video == source_video) return video_length();
        const auto facts = media_facts(tools.ffprobe, video);
        return facts ? facts->video_length_s : std::nullopt;
      };
      const WebcamTimeline timeline{webcam_offset_s(manifest_webcam_delay_ms(settings.session_dir),
                                                    length_of(dir / "raw_screen.mp4"), length_of(cam)),
                                    manifest_webcam_pauses_s(settings.session_dir)};
      auto feed = WebcamFeed::start(tools.ffmpeg, build_webcam_decoder(copy, fps, timeline,
                                                                      webcam_tile_size(settings, work.size)));
      if (feed) webcam = std::move(*feed);
      else tools::app_log(fmt::format("[OfflineExport] {}; the export goes on without the webcam", feed.error()));
    }
    // By-value captures keep the future and the feed alive inside the pipeline after this block
    // ends. The first frame blocks in get() until the background build is done.
    compose_yuv = [composing, webcam](const FrameTime& t, std::span<const uint8_t> src, std::span<uint8_t> out) {
      const std::shared_ptr<Composing>& c = composing.get();
      const compositor::ClockFrame& motion = c->clock->at(t.output_ms);
      compositor::WebcamPicture picture;
      if (webcam) {
        // Frames are looked up by output index; a null picture leaves the default, drawing no tile
        // on that frame.
        if (const uint8_t* pixels = webcam->picture_for(t.index))
          picture = {pixels, webcam->tile().width, webcam->tile().height};
      }
      c->composer->compose(compositor::FrameState{&motion, picture}, src, out);
    };
  }

  // Encode into a fresh file of our own beside the target, renamed over it only on success.
  auto reserved = create_temporary_output(output_path);
  // Every later failure removes this file, and only the commit turns it into the target.
  if (!reserved) return fail("Export failed: could not write '{}': {}", settings.output_path, reserved.error());
  const fs::path partial = *reserved;
  EncoderCommandInputs enc;
  // The pointer stays valid because copy lives until the pipeline has returned.
  enc.config = &copy;
  enc.fps = fps;
  enc.work = work.size;
  enc.output = output;
  enc.needs_upscale = work.needs_upscale;
  enc.audio = audio;
  enc.encoder_name = tools.encoder;
  enc.output_file = partial.string();

  PipelineInputs p;
  p.ffmpeg_path = tools.ffmpeg;
  p.decoder_args = build_decoder_args(source_video.string(), settings.in_time_ms,
                                      settings.out_time_ms, speed_ratio, fps, source);
  p.encoder_args = build_encoder_command(enc);
  p.source = source;
  p.work = work.size;
  p.fps = fps;
  p.in_time_ms = settings.in_time_ms;
  p.cuts = cuts;
  p.compose = compose;
  p.compose_yuv = compose_yuv;
  p.cancel = &g_cancel_requested;
  auto last_progress = std::chrono::steady_clock::now();
  // Progress is throttled: a frame emits only once kProgressIntervalMs has passed since the last
  // emission, and last_progress is shared by reference.
  p.on_frame = [&](uint64_t composed, double elapsed) {
    const auto now = std::chrono::steady_clock::now();
    if (now - last_progress < std::chrono::milliseconds(kProgressIntervalMs)) return;
    last_progress = now;
    emit_offline_export_progress(composed, net_frames, elapsed);
  };
  // Reset here so the setup work above does not count toward the first interval.
  last_progress = std::chrono::steady_clock::now();

  auto outcome = run_frame_pipeline(p);
  if (!outcome) {
    remove_quietly(partial);
    return std::unexpected(outcome.error());
  }
  // A cancel returns before the stderr logging below, so a cancelled run logs nothing from FFmpeg.
  if (outcome->cancelled) {
    remove_quietly(partial);
    return fail("Export was cancelled");
  }
  if (!trim(outcome->decoder_stderr).empty())
    tools::app_log(fmt::format("[OfflineExport] decoder stderr:\n{}", outcome->decoder_stderr));
  if (!trim(outcome->encoder_stderr).empty())
    tools::app_log(fmt::format("[OfflineExport] encoder stderr:\n{}", outcome->encoder_stderr));
  if (!outcome->reader_error.empty())
    tools::app_log(fmt::format("[OfflineExport] {}", outcome->reader_error));
  if (!outcome->writer_error.empty())
    tools::app_log(fmt::format("[OfflineExport] {}", outcome->writer_error));

  if (outcome->stalled) {
    remove_quietly(partial);
    return fail("Export failed: FFmpeg stopped making progress and was ended. FFmpeg said: {}",
                tools::summarize_ffmpeg_stderr(outcome->decoder_stderr, outcome->encoder_stderr));
  }
  if (outcome->composed == 0) {
    remove_quietly(partial);
    return fail("Export produced no frames. FFmpeg said: {}",
                tools::summarize_ffmpeg_stderr(outcome->decoder_stderr, outcome->encoder_stderr));
  }
  // A failed size read counts as 0 bytes and so fails the size check below.
  const uint64_t size = fs::file_size(partial, ec);
  const uint64_t written = ec ? 0 : size;
  // A crashed encoder leaves an unplayable file: only exit code 0 is success.
  if (!outcome->encoder_status.success() || written < kMinOutputBytes) {
    remove_quietly(partial);
    return fail("Export failed ({}). FFmpeg said: {}", status_text(outcome->encoder_status),
                tools::summarize_ffmpeg_stderr(outcome->encoder_stderr, outcome->decoder_stderr));
  }
  if (auto committed = commit_temporary_output(partial, output_path); !committed)
    return fail("Export failed: could not write '{}': {}", settings.output_path, committed.error());
  const double elapsed = outcome->elapsed_s;
  fmt::print("[OfflineExport] Done: {} frames in {:.1f}s ({:.1f} fps) -> {}\n", outcome->composed,
             elapsed, double(outcome->composed) / std::max(elapsed, 0.001), settings.output_path);
  // Done and total are both the composed count, so the bar reaches its end even when net_frames
  // was an estimate that differed.
  emit_offline_export_progress(outcome->composed, outcome->composed, elapsed);
  emit_event("offline-export-finished", finished_payload(settings.output_path));
  return settings.output_path;
}

}  // namespace

FrameSize export_frame_size(const OfflineExportConfig& config) {
  const FrameSize wide = output_size_for(config.resolution);
  const auto framed = compositor::frame_size_for(config.aspect_ratio.value_or("16:9"), wide.width, wide.height);
  return {framed.width, framed.height};
}

Result<std::string> start_offline_export(const OfflineExportConfig& config,
                                         const OfflineExportOptions& options) {
  // exchange returns the earlier value, so a second caller is refused without touching the flag.
  // Release's destructor clears the flag on every return path, exceptions included.
  if (g_export_running.exchange(true)) return fail("An export is already running");
  struct Release {
    ~Release() { g_export_running.store(false); }
  } release;
  return run_offline_export(config, options);
}

void cancel_offline_export() {
  // Only the flag is raised; a running pipeline notices it, and with no run active it is cleared
  // by the next start.
  g_cancel_requested.exchange(true);
  tools::app_log("[OfflineExport] Export cancellation requested by user.");
}

bool export_cancel_requested() { return g_cancel_requested.load(); }

}  // namespace tavlet::exporter
