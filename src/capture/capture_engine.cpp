#include "capture/capture_engine.h"

#include <chrono>
#include <filesystem>
#include <fstream>

#include <fmt/format.h>

#include "base/log.h"
#include "capture/capture_services.h"
#include "capture/capture_sources.h"
#include "capture/frame_grabber.h"
#include "capture/screen_cast_capture.h"
#include "capture/screen_encoder.h"
#include "tools/exit_status_text.h"
#include "capture/session_files.h"
#include "capture/writer_thread.h"
#include "capture/yuv_frame.h"
#include "platform/child_process.h"
#include "platform/clock.h"
#include "platform/file_lock.h"
#include "platform/known_folders.h"
#include "platform/screen_grab.h"
#include "platform/session_type.h"

namespace tavlet::capture {
namespace {

const Logger kLog{"CaptureEngine"};
constexpr auto kLivenessWait = std::chrono::milliseconds(100);
// Longer than the writer's own 5 s wait for FFmpeg to finish the file.
constexpr std::chrono::nanoseconds kWriterStuckAfter = std::chrono::seconds(7);
// Large pipe buffer so FFmpeg can take a good part of a frame per wake-up.
constexpr size_t kEncoderPipeBytes = 1 << 20;
// A screen cast sends its first picture as soon as the stream runs (a busy
// machine takes well under a second); without one by then nothing would be
// recorded but black.
constexpr auto kFirstCastImageWait = std::chrono::seconds(10);

// FFmpeg's own output goes to ffmpeg_debug.log beside the application log, or
// nowhere when that file cannot be opened.
std::optional<std::string> encoder_log_path() {
  auto dir = platform::local_data_dir();
  std::string path = dir ? *dir + "/ffmpeg_debug.log" : std::string("ffmpeg_debug.log");
  std::ofstream probe(path, std::ios::app);
  if (!probe) return std::nullopt;
  return path;
}

Status start_error(std::string message) {
  capture_app_log(message);
  return std::unexpected(std::move(message));
}

}  // namespace

CaptureEngine::CaptureEngine() = default;

CaptureEngine::~CaptureEngine() { stop(); }

void CaptureEngine::join_threads() {
  {
    std::lock_guard lock(writer_mutex_);
    if (writer_thread_ && writer_thread_->joinable()) {
      // The writer finishes FFmpeg within about 5 s, unless it is stuck in a
      // write because FFmpeg stopped reading; then the encoder is killed,
      // which fails the write, so the stop stays bounded.
      // Polled finely: the editor opens only after this returns.
      const uint64_t deadline = platform::qpc_now_ns() + kWriterStuckAfter.count();
      while (!writer_finished_->load() && platform::qpc_now_ns() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (!writer_finished_->load() && encoder_) {
        kLog.info("FFmpeg stopped reading its input, forcing kill...");
        encoder_->kill();
      }
      writer_thread_->join();
    }
    writer_thread_.reset();
    writer_finished_.reset();
    encoder_.reset();
    recording_lock_.release();
  }
  std::lock_guard lock(grabber_mutex_);
  if (grabber_thread_ && grabber_thread_->joinable()) grabber_thread_->join();
  grabber_thread_.reset();
  // The share ends once nothing reads its stream.
  cast_session_.reset();
}

Status CaptureEngine::start(std::string_view source_id, uint32_t fps, std::string_view session_dir) {
  if (fps == 0) return start_error("Invalid frame rate 0: recording needs at least 1 frame per second");

  CaptureCells& cells = *cells_;
  cells.is_recording.store(false);
  cells.is_paused.store(false);
  cells.is_active.store(false);
  cells.elapsed_secs.store(0);
  join_threads();
  cells.pause_started_ns.store(0);
  cells.total_paused_ns.store(0);
  encoder_failed_->store(false);

  // On Wayland the desktop shares the screen or the take does not start.
  std::optional<CastShare> share;
  if (platform::current_session_type() == platform::SessionType::Wayland) {
    auto opened = open_cast_share();
    if (!opened) return std::unexpected(opened.error());
    share = std::move(*opened);
  }
  cells.is_active.store(true);

  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(session_dir), ignored);
  const std::string raw_path = session_file_path(session_dir, kRecordingScreenFile);
  // Whatever stands under the ordinary copy's name (a link included) is not written through.
  std::filesystem::remove(session_file_path(session_dir, kFinishedScreenPartFile), ignored);
  write_capture_manifest(session_dir, source_id, fps);

  const platform::MonitorRect monitor = monitor_rect_for_source(source_id);
  const platform::GrabRect rect = share ? share->rect : capture_rect_from(monitor);
  auto services = capture_services();
  const std::string ffmpeg = services->find_ffmpeg();
  const std::string launch = fmt::format("Initializing FFmpeg ({}) for {}x{} at {} FPS -> '{}'", quoted_path(ffmpeg),
                                         rect.width, rect.height, fps, raw_path);
  kLog.info("{}", launch);
  services->app_log(launch);

  platform::SpawnOptions options;
  options.program = ffmpeg;
  options.args = screen_encoder_args(rect.width, rect.height, fps, services->preferred_encoder(), raw_path,
                                     session_file_path(session_dir, kFinishedScreenPartFile));
  options.stdin_mode = platform::StdioMode::Pipe;
  if (auto log_path = encoder_log_path()) {
    options.stdout_mode = platform::StdioMode::AppendToFile;
    options.stderr_mode = platform::StdioMode::AppendToFile;
    options.log_file_path = *log_path;
  }
  options.pipe_size_bytes = kEncoderPipeBytes;
  // Should the program die, the encoder still takes every frame written and
  // finishes the video at the end of its input.
  options.ends_with_its_input = true;

  // The lock marks the video as being written until the writer is done: a
  // video whose lock is free and that is still unfinished was cut short.
  auto recording_lock = platform::FileLock::try_lock(raw_path, platform::FileLock::Create::kYes);
  if (!recording_lock)
    return start_error(fmt::format("Cannot create the screen video '{}': {}", raw_path, recording_lock.error()));

  if (auto runnable = check_program_runnable(ffmpeg); !runnable)
    return start_error(fmt::format("Failed to spawn FFmpeg process ({}): {}", quoted_path(ffmpeg), runnable.error()));
  auto spawned = platform::ChildProcess::spawn(options);
  if (!spawned)
    return start_error(fmt::format("Failed to spawn FFmpeg process ({}): {}", quoted_path(ffmpeg), spawned.error()));
  auto encoder = std::make_shared<platform::ChildProcess>(std::move(*spawned));

  std::this_thread::sleep_for(kLivenessWait);
  if (auto status = encoder->try_wait())
    return start_error(fmt::format("FFmpeg exited immediately with status: {}", tools::exit_status_text(*status)));
  kLog.info("FFmpeg process launched successfully.");
  services->app_log("FFmpeg process launched successfully.");

  auto latest = std::make_shared<LatestFrame>(rect.width, rect.height);
  if (!share) {
    // Pre-fill so the first written frame is a real screen image even if the
    // grabber has not delivered yet; a failure leaves it black. A cast's first
    // image is waited for below instead.
    std::vector<std::byte> first(latest->size_bytes());
    if (platform::grab_screen_once(rect, first)) latest->publish(first);
  }
  latest_frame_.store(latest);
  const uint64_t frame_interval_ns = 1'000'000'000ull / fps;
  kLog.info("Capture engine ready ({}x{}, buffer={}B, target {} FPS). Pre-warmed frame buffer.", rect.width,
            rect.height, latest->size_bytes(), fps);

  std::function<void(std::string)> on_failure;
  {
    std::lock_guard lock(handler_mutex_);
    on_failure = encoder_failure_handler_;
  }
  GrabberJob grabber_job;
  grabber_job.cells = cells_;
  grabber_job.latest_frame = latest;
  grabber_job.rect = rect;
  grabber_job.grab_timeout_ns = frame_interval_ns;
  if (share) {
    grabber_job.cast = {share->session->take_pipewire_fd(), share->session->node_id(),
                        share->session->cursor_mode() == platform::CastCursorMode::Metadata};
  }
  const auto first_image = grabber_job.first_image;
  auto writer_finished = std::make_shared<std::atomic<bool>>(false);
  WriterJob writer_job{cells_,   latest,          encoder_failed_,
                       std::move(on_failure), encoder, writer_finished,
                       CfrWriterConfig{frame_interval_ns, yuv420p_frame_bytes(rect.width, rect.height), fps, raw_path}};
  std::thread grabber;
  try {
    grabber = std::thread(run_frame_grabber, std::move(grabber_job));
  } catch (const std::system_error& error) {
    return start_error(fmt::format("Failed to start the frame grabber thread: {}", error.what()));
  }
  if (share) {
    const auto told = first_image->wait_for(kFirstCastImageWait);
    if (!told || !*told) {
      cells.is_active.store(false);
      grabber.join();
      const std::string why = !told ? fmt::format("its stream sent no picture within {} s",
                                                 std::chrono::seconds(kFirstCastImageWait).count())
                                    : fmt::format("its stream could not be read ({})", told->error());
      return start_error(cast_failure_text({platform::CastFailure::Failed, why}));
    }
  }
  std::thread writer;
  try {
    writer = std::thread(run_writer_thread, std::move(writer_job));
  } catch (const std::system_error& error) {
    cells.is_active.store(false);
    grabber.join();
    return start_error(fmt::format("Failed to start the frame writer thread: {}", error.what()));
  }
  {
    std::lock_guard lock(grabber_mutex_);
    grabber_thread_ = std::move(grabber);
    if (share) cast_session_ = std::move(share->session);
  }
  {
    std::lock_guard lock(writer_mutex_);
    writer_thread_ = std::move(writer);
    writer_finished_ = std::move(writer_finished);
    encoder_ = std::move(encoder);
    recording_lock_ = std::move(*recording_lock);
  }
  return ok();
}

uint64_t CaptureEngine::stop() {
  CaptureCells& cells = *cells_;
  const uint64_t now = platform::qpc_now_ns();
  cells.stop_time_ns.store(now);
  if (cells.is_paused.load()) end_pause(cells, now);
  cells.is_recording.store(false);
  cells.is_paused.store(false);
  cells.is_active.store(false);
  join_threads();
  return cells.elapsed_secs.load();
}

void CaptureEngine::begin_recording(uint64_t start_time_ns) {
  cells_->start_time_ns.store(start_time_ns);
  cells_->is_recording.store(true);
}

void CaptureEngine::set_paused(bool paused) {
  if (paused) {
    begin_pause(*cells_, platform::qpc_now_ns());
  } else if (cells_->is_paused.load()) {
    end_pause(*cells_, platform::qpc_now_ns());
  }
}

void CaptureEngine::set_encoder_failure_handler(std::function<void(std::string)> handler) {
  std::lock_guard lock(handler_mutex_);
  encoder_failure_handler_ = std::move(handler);
}

std::optional<FrameCopy> CaptureEngine::latest_frame() const {
  auto latest = latest_frame_.load();
  if (!latest) return std::nullopt;
  FrameCopy copy{latest->width(), latest->height(), std::vector<std::byte>(latest->size_bytes())};
  latest->copy_to(copy.bgra);
  return copy;
}

}  // namespace tavlet::capture
