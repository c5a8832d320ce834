/*
 * Records a webcam through a separate FFmpeg child process. start() resolves the device and the
 * full command line, then hands them to a detached standby thread. That thread polls shared atomic
 * cells until begin_recording() raises the recording flag, then spawns FFmpeg plus a detached
 * watcher that stamps the first "frame=" report on the shared clock. stop() clears the flag and
 * cancels, so the standby sends the quit key, waits, kills on timeout and marks the cells done,
 * which wait_until_done() polls. Pauses never touch FFmpeg: they are stored as clock intervals and
 * converted by pauses(). Each start() swaps in fresh cells, so older threads only touch their own.
 */
#include "capture/webcam_recorder.h"

#include <atomic>
#include <cstddef>
#include <string_view>
#include <thread>

#include "base/log.h"
#include "capture/session_files.h"
#include "capture/webcam_devices.h"
#include "platform/child_process.h"
#include "platform/clock.h"
#include "tools/app_log.h"
#include "tools/ffmpeg_locator.h"

namespace tavlet::capture {

// The cells of one recording.
struct WebcamCells {
  // Raised by begin_recording and cleared by stop; the standby launches FFmpeg when it turns true
  // and sends the quit key once it turns false again.
  std::atomic<bool> is_recording{false};
  // True by default, so a recorder that never prepared returns at once from wait_until_done;
  // start() sets false on fresh cells before any thread sees them.
  std::atomic<bool> is_done{true};
  // Ends a standby still waiting to launch, and also ends the recording loop.
  std::atomic<bool> is_cancelled{false};
  std::atomic<uint64_t> start_time_ns{0};
  // Zero means no frame reported yet; only the watcher writes it, and only once.
  std::atomic<uint64_t> first_frame_time_ns{0};
  std::atomic<bool> is_paused{false};
  // Zero means no open pause; end_pause swaps it back to zero.
  std::atomic<uint64_t> pause_started_ns{0};
  std::mutex pauses_mutex;  // guards pauses_ns
  // Each pair is (pause start, pause end) in nanoseconds on the shared clock.
  std::vector<std::pair<uint64_t, uint64_t>> pauses_ns;  // clock readings
};

namespace {

const Logger kLog{"WebcamRecorder"};
// Short poll so the launch follows the start signal within about 2 ms.
constexpr auto kStandbyPoll = std::chrono::milliseconds(2);
// Bounds how long after stop() FFmpeg receives the quit key.
constexpr auto kRecordingPoll = std::chrono::milliseconds(50);
constexpr auto kDonePoll = std::chrono::milliseconds(50);
// FFmpeg finishes the MP4 within moments of "q"; one that hangs is killed.
constexpr auto kQuitTimeout = std::chrono::seconds(10);

// Everything resolved by start(), so the standby only has to spawn.
struct StandbyPlan {
  std::string name;
  std::string output_path;
  std::string ffmpeg_path;
  std::vector<std::string> args;
};

// Reads FFmpeg's piped error output until the pipe reports an error or end, so the pipe keeps
// draining after the first frame has been stamped.
void watch_first_frame(std::shared_ptr<platform::ChildProcess> ffmpeg, std::shared_ptr<WebcamCells> cells) {
  std::byte buffer[1024];
  for (;;) {
    auto read = ffmpeg->read_stderr(buffer);
    if (!read || *read == 0) return;
    const std::string_view piece(reinterpret_cast<const char*>(buffer), *read);
    // The zero check means only the first chunk containing "frame=" sets the time.
    if (piece.find("frame=") != std::string_view::npos && cells->first_frame_time_ns.load() == 0) {
      const uint64_t now_ns = platform::qpc_now_ns();
      cells->first_frame_time_ns = now_ns;
      kLog.info("First webcam frame registered at QPC {}", now_ns);
    }
  }
}

void run_standby(std::shared_ptr<WebcamCells> cells, StandbyPlan plan) {
  kLog.info("Hot Standby: Waiting for start signal for device='{}'...", plan.name);
  // A cancel before the start signal marks the cells done without ever launching FFmpeg.
  while (!cells->is_recording.load()) {
    if (cells->is_cancelled.load()) {
      cells->is_done = true;
      return;
    }
    std::this_thread::sleep_for(kStandbyPoll);
  }
  kLog.info("Launching instant webcam capture for device='{}' to {}", plan.name, plan.output_path);
  platform::SpawnOptions options;
  options.program = plan.ffmpeg_path;
  options.args = plan.args;
  options.stdin_mode = platform::StdioMode::Pipe;
  options.stdout_mode = platform::StdioMode::Null;
  options.stderr_mode = platform::StdioMode::Pipe;
  auto spawned = platform::ChildProcess::spawn(options);
  if (!spawned) {
    kLog.error("Failed to start FFmpeg webcam recorder: {}", spawned.error());
    cells->is_done = true;
    return;
  }
  // Shared so that the detached watcher can keep using the process after this thread returns.
  auto ffmpeg = std::make_shared<platform::ChildProcess>(std::move(*spawned));
  try {
    std::thread(watch_first_frame, ffmpeg, cells).detach();
  } catch (const std::system_error& error) {
    kLog.error("Cannot watch FFmpeg's output: {}", error.what());  // recording goes on untimed
  }

  while (cells->is_recording.load() && !cells->is_cancelled.load()) std::this_thread::sleep_for(kRecordingPoll);

  kLog.info("Stopping webcam capture...");
  (void)ffmpeg->write_stdin(std::string_view("q"));  // FFmpeg's quit key; a gone process is fine
  ffmpeg->close_stdin();
  // wait_for yields nothing on timeout; kill is followed by wait so the child is reaped.
  if (!ffmpeg->wait_for(std::chrono::duration_cast<std::chrono::milliseconds>(kQuitTimeout))) {
    const std::string line = "FFmpeg webcam recorder did not exit within 10 s after the quit key; killing it.";
    kLog.error("{}", line);
    tools::app_log(line);
    ffmpeg->kill();
    ffmpeg->wait();
  }
  kLog.info("Webcam capture stopped and saved.");
  // Set only after the process has ended, so wait_until_done means the file is finished.
  cells->is_done = true;
}

// exchange(0) records a pause at most once even if resume and stop race. The end is clamped to the
// start: start 5e9 with now 4e9 stores (5e9, 5e9).
void end_pause(WebcamCells& cells, uint64_t now_ns) {
  if (!cells.is_paused.load()) return;
  const uint64_t started = cells.pause_started_ns.exchange(0);
  if (started != 0) {
    std::lock_guard lock(cells.pauses_mutex);
    cells.pauses_ns.emplace_back(started, std::max(started, now_ns));
  }
  cells.is_paused = false;
}

}  // namespace

WebcamRecorder::WebcamRecorder() : cells_(std::make_shared<WebcamCells>()) {}

WebcamRecorder::~WebcamRecorder() = default;

// Copies the pointer under the lock, so callers keep one recording's cells even if start() swaps
// them meanwhile.
std::shared_ptr<WebcamCells> WebcamRecorder::cells() const {
  std::lock_guard lock(mutex_);
  return cells_;
}

void WebcamRecorder::set_input_args_for_testing(std::vector<std::string> input_args) {
  std::lock_guard lock(mutex_);
  test_input_args_ = std::move(input_args);
}

Status WebcamRecorder::start(const std::string& device_id, const std::string& session_dir) {
  auto fresh = std::make_shared<WebcamCells>();
  fresh->is_done = false;
  std::shared_ptr<WebcamCells> previous;
  std::optional<std::vector<std::string>> test_input_args;
  {
    std::lock_guard lock(mutex_);
    // The previous cells are cancelled only after the swap, so later calls already reach the fresh
    // ones.
    previous = std::exchange(cells_, fresh);
    test_input_args = test_input_args_;
  }
  // A standby of an earlier prepare that never started must not launch a
  // second FFmpeg on the same camera.
  previous->is_cancelled = true;

  StandbyPlan plan;
  plan.output_path = session_file_path(session_dir, "raw_webcam.mp4");
  plan.ffmpeg_path = tools::find_ffmpeg();
  std::vector<std::string> input_args;
  if (test_input_args) {
    plan.name = device_id;
    input_args = *test_input_args;
  } else {
    // The test input skips device listing entirely.
    const ResolvedWebcam webcam = resolve_webcam(device_id, list_webcams());
    plan.name = webcam.name;
    input_args = webcam_input_args(webcam);
  }
  plan.args = webcam_ffmpeg_args(input_args, plan.output_path);
  try {
    std::thread(run_standby, fresh, std::move(plan)).detach();
  } catch (const std::system_error& error) {
    kLog.error("Cannot start the webcam standby thread: {}", error.what());
    // Without a thread nothing will mark the cells done, so that is done here; start() still
    // returns ok.
    fresh->is_done = true;
  }
  return ok();
}

// The time is stored before the flag, so anyone seeing the flag also sees the time.
void WebcamRecorder::begin_recording(uint64_t start_time_ns) {
  auto c = cells();
  c->start_time_ns = start_time_ns;
  c->is_recording = true;
}

void WebcamRecorder::pause(uint64_t now_ns) {
  auto c = cells();
  // exchange keeps a second pause from moving the start; a pause before recording is ignored.
  if (c->is_recording.load() && !c->is_paused.exchange(true)) c->pause_started_ns = now_ns;
}

void WebcamRecorder::resume(uint64_t now_ns) { end_pause(*cells(), now_ns); }

// An open pause is closed first; cancelling also ends a standby that never launched.
void WebcamRecorder::stop(uint64_t now_ns) {
  auto c = cells();
  end_pause(*c, now_ns);
  c->is_recording = false;
  c->is_cancelled = true;
}

bool WebcamRecorder::wait_until_done(std::chrono::milliseconds timeout) const {
  auto c = cells();
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (c->is_done.load()) {
      kLog.info("wait_until_done: FFmpeg webcam recording is complete.");
      return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      kLog.info("wait_until_done timed out after {}ms", timeout.count());
      return false;
    }
    std::this_thread::sleep_for(kDonePoll);
  }
}

uint64_t WebcamRecorder::start_time_ns() const { return cells()->start_time_ns.load(); }

uint64_t WebcamRecorder::first_frame_time_ns() const { return cells()->first_frame_time_ns.load(); }

// Origin example: first frame at 2e9 ns and a pause from 3.5e9 to 4e9 gives 1500–2000 ms. Times
// before the origin become 0, and an origin of 0 gives an empty list. The division truncates.
std::vector<WebcamPause> WebcamRecorder::pauses() const {
  auto c = cells();
  const uint64_t first_frame = c->first_frame_time_ns.load();
  const uint64_t origin = first_frame != 0 ? first_frame : c->start_time_ns.load();
  std::vector<WebcamPause> out;
  if (origin == 0) return out;
  const auto ms_from_origin = [origin](uint64_t t) { return t > origin ? (t - origin) / 1'000'000 : 0; };
  std::lock_guard lock(c->pauses_mutex);
  for (const auto& [start, end] : c->pauses_ns) out.push_back({ms_from_origin(start), ms_from_origin(end)});
  return out;
}

}  // namespace tavlet::capture
