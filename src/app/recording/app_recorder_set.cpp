/*
 * Puts the RecorderSet interface over the application's capture engine, audio recorder, webcam
 * recorder and input tracker, all taken from AppState. Each override forwards to exactly one of
 * the four. The webcam start and the tracker start throw away their results. The capture and audio
 * starts pass their Status back to the caller. Because the set holds shared pointers, the four
 * recorders stay alive for as long as the set does.
 */
#include "app/app_state.h"
#include "app/recording/recorder_set.h"

namespace tavlet::app {
namespace {

class AppRecorderSet final : public RecorderSet {
 public:
  // The four pointers are copied once, here. If the state's members are assigned later, an
  // existing set does not see the change.
  explicit AppRecorderSet(const AppState& state)
      : capture_(state.capture_engine),
        audio_(state.audio_recorder),
        webcam_(state.webcam_recorder),
        tracker_(state.input_tracker) {}

  void set_capture_region(std::string_view source_id) override { tracker_->set_capture_region(source_id); }
  Status start_capture(std::string_view source_id, uint32_t fps, const std::string& session_dir) override {
    return capture_->start(source_id, fps, session_dir);
  }
  Status start_audio(const std::optional<std::string>& mic_device_id, bool system_audio,
                     const std::string& session_dir) override {
    return audio_->start(mic_device_id, system_audio, session_dir);
  }
  void start_webcam(const std::string& device_id, const std::string& session_dir) override {
    // Its failures show on the standby thread; the recording goes on without a webcam.
    (void)webcam_->start(device_id, session_dir);
  }

  void begin_capture(uint64_t start_time_ns) override { capture_->begin_recording(start_time_ns); }
  void begin_audio(uint64_t start_time_ns) override { audio_->begin_recording(start_time_ns); }
  void begin_webcam(uint64_t start_time_ns) override { webcam_->begin_recording(start_time_ns); }
  void start_tracker(std::string tracking_file, uint64_t start_time_ns) override {
    // Its failure is logged by the tracker; the recording goes on without input.
    (void)tracker_->start(std::move(tracking_file), start_time_ns);
  }

  void set_capture_paused(bool paused) override { capture_->set_paused(paused); }
  void pause_audio(uint64_t now_ns) override { audio_->pause(now_ns); }
  void resume_audio(uint64_t now_ns) override { audio_->resume(now_ns); }
  void pause_webcam(uint64_t now_ns) override { webcam_->pause(now_ns); }
  void resume_webcam(uint64_t now_ns) override { webcam_->resume(now_ns); }
  void pause_tracker() override { tracker_->pause(); }
  void resume_tracker() override { tracker_->resume(); }

  void stop_audio(uint64_t now_ns) override { audio_->stop(now_ns); }
  void stop_webcam(uint64_t now_ns) override { webcam_->stop(now_ns); }
  void stop_tracker() override { tracker_->stop(); }
  // This is the only stop that returns a value; the other stops report nothing back.
  uint64_t stop_capture() override { return capture_->stop(); }

  bool wait_audio_done(std::chrono::milliseconds timeout) override { return audio_->wait_until_done(timeout); }
  std::vector<std::string> lost_audio_sources() const override { return audio_->lost_source_notices(); }
  bool wait_webcam_done(std::chrono::milliseconds timeout) override { return webcam_->wait_until_done(timeout); }
  // Pairs the webcam's start time with the time of its first frame. webcam_clock_delay_ms turns
  // the gap between them into the delay used when the files cannot be measured.
  WebcamClock webcam_clock() const override { return {webcam_->start_time_ns(), webcam_->first_frame_time_ns()}; }
  // The manifest is written only when the webcam has at least one pause; otherwise it is left
  // untouched.
  void write_webcam_pauses(const std::string& session_dir) override {
    const auto pauses = webcam_->pauses();
    if (!pauses.empty()) capture::add_webcam_pauses_to_manifest(session_dir, pauses);
  }

  // The handler is installed on the capture engine as its encoder-failure handler; the set keeps
  // no copy of it.
  void set_capture_failure_handler(std::function<void(std::string)> handler) override {
    capture_->set_encoder_failure_handler(std::move(handler));
  }

 private:
  std::shared_ptr<capture::CaptureEngine> capture_;
  std::shared_ptr<audio::AudioRecorder> audio_;
  std::shared_ptr<capture::WebcamRecorder> webcam_;
  std::shared_ptr<tracking::InputTracker> tracker_;
};

}  // namespace

// Hands the set out as the interface, so the finishing code sees only RecorderSet.
std::shared_ptr<RecorderSet> make_app_recorder_set(const AppState& state) {
  return std::make_shared<AppRecorderSet>(state);
}

}  // namespace tavlet::app
