#include "capture/writer_thread.h"

#include <chrono>
#include <thread>

#include "base/events.h"
#include "base/log.h"
#include "capture/capture_services.h"
#include "capture/screen_encoder.h"
#include "tools/exit_status_text.h"
#include "platform/clock.h"
#include "platform/precise_sleep.h"

namespace tavlet::capture {
namespace {

const Logger kLog{"CaptureEngine"};
constexpr int kFinishChecks = 50;
constexpr auto kFinishCheckInterval = std::chrono::milliseconds(100);

class PipePorts final : public CfrWriterPorts {
 public:
  PipePorts(WriterJob& job, std::shared_ptr<const CaptureServices> services)
      : job_(job), services_(std::move(services)) {}

  uint64_t now_ns() override { return platform::qpc_now_ns(); }
  void sleep_for_ns(uint64_t duration_ns) override {
    std::this_thread::sleep_for(std::chrono::nanoseconds(duration_ns));
  }
  void sleep_until_ns(uint64_t deadline_ns) override { platform::sleep_until_ns(deadline_ns); }
  void cpu_relax() override { platform::cpu_relax(); }
  void copy_latest_frame(std::span<std::byte> out) override { job_.latest_frame->copy_to(out); }
  // One write per frame: the whole frame goes to the pipe in one call.
  Status write_frame(std::span<const std::byte> frame) override { return job_.encoder->write_stdin(frame); }
  void finish_input() override { job_.encoder->close_stdin(); }
  void on_new_second(uint64_t elapsed_secs) override {
    nlohmann::ordered_json payload;
    payload["duration_secs"] = elapsed_secs;
    emit_event("timer-tick", payload);
    services_->update_tray_timer(elapsed_secs);
  }

 private:
  WriterJob& job_;
  std::shared_ptr<const CaptureServices> services_;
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
