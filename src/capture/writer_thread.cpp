#include "capture/writer_thread.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "base/events.h"
#include "base/log.h"
#include "capture/capture_services.h"
#include "capture/screen_encoder.h"
#include "capture/yuv_frame.h"
#include "tools/exit_status_text.h"
#include "platform/clock.h"
#include "platform/precise_sleep.h"

namespace tavlet::capture {
namespace {

const Logger kLog{"CaptureEngine"};
constexpr int kFinishChecks = 50;
constexpr auto kFinishCheckInterval = std::chrono::milliseconds(100);
// Frames waiting for the pipe: about 64 MB, at least two frames.
constexpr size_t kQueueBytes = 64u << 20;

// Frames taken at their deadlines wait here for the encoder's pipe, written by
// a thread of their own, so a slow write never shifts when the next frame is
// taken. Only a full queue makes the taker wait.
class FramePipe {
 public:
  FramePipe(std::shared_ptr<platform::ChildProcess> encoder, size_t frame_bytes)
      : encoder_(std::move(encoder)),
        depth_(std::max<size_t>(2, frame_bytes == 0 ? 2 : kQueueBytes / frame_bytes)),
        thread_([this] { run(); }) {}
  ~FramePipe() { close(); }

  // Queues a copy; fails once a write has failed.
  Status push(std::span<const std::byte> frame) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return queue_.size() < depth_ || error_; });
    if (error_) return fail("{}", *error_);
    std::vector<std::byte> copy;
    if (!spare_.empty()) {
      copy = std::move(spare_.back());
      spare_.pop_back();
    }
    copy.assign(frame.begin(), frame.end());
    queue_.push_back(std::move(copy));
    changed_.notify_all();
    return ok();
  }

  // Writes what is queued, then closes the encoder's input. Idempotent.
  void close() {
    {
      std::lock_guard lock(mutex_);
      closing_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
    encoder_->close_stdin();
  }

 private:
  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [&] { return !queue_.empty() || closing_; });
      if (queue_.empty()) return;
      std::vector<std::byte> frame = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      Status written = encoder_->write_stdin(frame);
      lock.lock();
      spare_.push_back(std::move(frame));
      if (!written) {
        error_ = written.error();
        queue_.clear();
      }
      changed_.notify_all();
      if (error_) return;
    }
  }

  std::shared_ptr<platform::ChildProcess> encoder_;
  const size_t depth_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::vector<std::byte>> queue_;  // guarded by mutex_, like the three below
  std::vector<std::vector<std::byte>> spare_;
  std::optional<std::string> error_;
  bool closing_ = false;
  std::thread thread_;  // last: starts once the rest is built
};

class PipePorts final : public CfrWriterPorts {
 public:
  PipePorts(WriterJob& job, std::shared_ptr<const CaptureServices> services)
      : job_(job), services_(std::move(services)), pipe_(job.encoder, job.config.frame_size) {}

  uint64_t now_ns() override { return platform::qpc_now_ns(); }
  void sleep_for_ns(uint64_t duration_ns) override {
    std::this_thread::sleep_for(std::chrono::nanoseconds(duration_ns));
  }
  void sleep_until_ns(uint64_t deadline_ns) override { platform::sleep_until_ns(deadline_ns); }
  void cpu_relax() override { platform::cpu_relax(); }
  // The newest image converted straight into the encoder's yuv420p, in one
  // pass under the frame's read lock.
  void copy_latest_frame(std::span<std::byte> out) override {
    const LatestFrame& latest = *job_.latest_frame;
    latest.read([&](std::span<const std::byte> bgra) { bgra_to_yuv420p(bgra, latest.width(), latest.height(), out); });
  }
  Status write_frame(std::span<const std::byte> frame) override { return pipe_.push(frame); }
  void finish_input() override { pipe_.close(); }
  void on_new_second(uint64_t elapsed_secs) override {
    nlohmann::ordered_json payload;
    payload["duration_secs"] = elapsed_secs;
    emit_event("timer-tick", payload);
    services_->update_tray_timer(elapsed_secs);
  }

 private:
  WriterJob& job_;
  std::shared_ptr<const CaptureServices> services_;
  FramePipe pipe_;
};

platform::ExitStatus wait_for_encoder(platform::ChildProcess& encoder) {
  for (int check = 0; check < kFinishChecks; ++check) {
    if (auto status = encoder.try_wait()) {
      kLog.info("FFmpeg process completed: {}", tools::exit_status_text(*status));
      return *status;
    }
    std::this_thread::sleep_for(kFinishCheckInterval);
  }
  kLog.info("FFmpeg process timed out on finalize, forcing kill...");
  encoder.kill();
  return encoder.wait();
}

}  // namespace

void run_writer_thread(WriterJob job) {
  struct MarkFinished {
    std::atomic<bool>& flag;
    ~MarkFinished() { flag.store(true); }
  } mark_finished{*job.finished};
  auto services = capture_services();
  PipePorts ports(job, services);
  // A warm-up frame, which the encoder drops: FFmpeg sets itself up on its
  // first frame (some 400 ms), so that happens now rather than after the start.
  {
    std::vector<std::byte> warm_up(job.config.frame_size);
    ports.copy_latest_frame(warm_up);
    (void)ports.write_frame(warm_up);
  }
  CfrWriterResult result = run_cfr_writer(*job.cells, job.config, ports);
  if (!result.started) {
    // Nothing was written: FFmpeg ends on the closed input; give it a moment
    // before the child's owner kills and reaps it.
    job.encoder->wait_for(std::chrono::seconds(1));
    return;
  }
  platform::ExitStatus status = wait_for_encoder(*job.encoder);
  if (result.pipe_error) {
    // The encoder went away while the recording was still running: the video
    // ends here although the flags say "recording". Tell the recording commands.
    std::string text = fmt::format("Screen encoder ended during the recording ({}): {}", tools::exit_status_text(status),
                                   *result.pipe_error);
    job.encoder_failed->store(true);
    services->app_log(fmt::format("[CaptureEngine] {}", text));
    if (job.on_encoder_failure) job.on_encoder_failure(std::move(text));
  }
}

}  // namespace tavlet::capture
