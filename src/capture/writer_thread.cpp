#include "capture/writer_thread.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "base/events.h"
#include "base/log.h"
#include "capture/capture_services.h"
#include "capture/frame_pipe.h"
#include "capture/screen_encoder.h"
#include "capture/yuv_frame.h"
#include "tools/exit_status_text.h"
#include "platform/clock.h"
#include "platform/precise_sleep.h"

namespace tavlet::capture {
namespace {

const Logger kLog{"CaptureEngine"};
// How long FFmpeg may take to write the file's end once its input is closed.
constexpr auto kFinishTimeout = std::chrono::seconds(5);
// Frames waiting for the pipe: about 64 MB, at least two frames.
constexpr size_t kQueueBytes = 64u << 20;
// Queue buffers made before the start: plenty for an encoder that keeps up,
// which holds one or two; a deeper queue allocates the rest when it needs them.
constexpr size_t kPreparedQueueBuffers = 8;

size_t queue_depth(size_t frame_bytes) { return frame_bytes == 0 ? 2 : kQueueBytes / frame_bytes; }

class PipePorts final : public CfrWriterPorts {
 public:
  PipePorts(WriterJob& job, std::shared_ptr<const CaptureServices> services)
      : job_(job),
        services_(std::move(services)),
        pipe_([encoder = job.encoder](std::span<const std::byte> frame) { return encoder->write_stdin(frame); },
              [encoder = job.encoder] { encoder->close_stdin(); }, job.config.frame_size,
              queue_depth(job.config.frame_size)) {}

  uint64_t now_ns() override { return platform::qpc_now_ns(); }
  void sleep_for_ns(uint64_t duration_ns) override {
    std::this_thread::sleep_for(std::chrono::nanoseconds(duration_ns));
  }
  void sleep_until_ns(uint64_t deadline_ns) override { platform::sleep_until_ns(deadline_ns); }
  void cpu_relax() override { platform::cpu_relax(); }
  // The image converted straight into the encoder's yuv420p, in one pass
  // under the frame's read lock.
  bool take_frame(std::span<std::byte> out, uint64_t fresh_since_ns, uint64_t give_up_ns) override {
    const LatestFrame& latest = *job_.latest_frame;
    const uint64_t now = platform::qpc_now_ns();
    const auto max_wait = std::chrono::nanoseconds(give_up_ns > now ? give_up_ns - now : 0);
    return latest.read_fresh(fresh_since_ns, max_wait, [&](std::span<const std::byte> bgra) {
      bgra_to_yuv420p(bgra, latest.width(), latest.height(), out);
    });
  }
  Status write_frame(std::span<const std::byte> frame) override { return pipe_.push(frame); }
  void finish_input() override { pipe_.close(); }
  bool prepare_step() override { return pipe_.prepare_buffer(kPreparedQueueBuffers); }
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
  // Woken by the exit itself, not a poll: the stop waits for this.
  if (auto status = encoder.wait_for(kFinishTimeout)) {
    kLog.info("FFmpeg process completed: {}", tools::exit_status_text(*status));
    return *status;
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
  // The writer's frame buffer, made now rather than after the start. Its first
  // use is a warm-up frame, which the encoder drops: FFmpeg sets itself up on
  // its first frame (some 400 ms), so that happens now rather than after the start.
  std::vector<std::byte> frame(job.config.frame_size);
  (void)ports.take_frame(frame, 0, 0);
  (void)ports.write_frame(frame);
  CfrWriterResult result = run_cfr_writer(*job.cells, job.config, ports, frame);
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
