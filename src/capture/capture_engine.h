#pragma once
// CaptureEngine: the screen half of a recording. start() arms a capture (writes
// the manifest, launches the FFmpeg screen encoder, pre-fills the newest frame
// and starts the grabber and writer threads, which then wait); the recording
// commands raise the start signal with begin_recording(), toggle pauses with
// set_paused(), and stop() ends the capture once FFmpeg has finished the
// screen video (raw_screen.recording.mp4, which the finalisation makes into
// raw_screen.mp4).
//
// Threads: any thread may call every member; start() and stop() block (stop()
// for up to about 5 s while FFmpeg finishes the file) and must not be called
// from the encoder-failure handler. One engine lives for the whole process.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/result.h"
#include "capture/capture_cells.h"
#include "platform/child_process.h"
#include "platform/file_lock.h"
#include "platform/screen_cast.h"

namespace tavlet::capture {

struct FrameCopy {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<std::byte> bgra;  // width x height x 4 bytes, rows top first
};

class CaptureEngine {
 public:
  CaptureEngine();
  ~CaptureEngine();
  CaptureEngine(const CaptureEngine&) = delete;
  CaptureEngine& operator=(const CaptureEngine&) = delete;

  // Arms a capture of `source_id` at `fps` into `session_dir`, first ending
  // whatever capture runs. Errors (also written to the application log) are
  // the texts prepare_recording answers with. fps 0 is refused before anything
  // is touched.
  Status start(std::string_view source_id, uint32_t fps, std::string_view session_dir);

  // Ends the capture: records the stop time, clears the flags, joins the writer
  // (which finishes the screen video, killing FFmpeg after 5 s) and the grabber.
  // Returns the whole recorded seconds. Harmless when nothing runs.
  uint64_t stop();

  // The start signal: writes the start time (the clock reading every recorder
  // shares), then raises is_recording.
  void begin_recording(uint64_t start_time_ns);
  // Pauses or resumes at the moment of the call: the paused span is left out of
  // the video and of elapsed_secs. Repeated calls change nothing.
  void set_paused(bool paused);

  bool is_active() const { return cells_->is_active.load(); }
  bool is_recording() const { return cells_->is_recording.load(); }
  bool is_paused() const { return cells_->is_paused.load(); }
  uint64_t elapsed_secs() const { return cells_->elapsed_secs.load(); }

  // True once the screen encoder has gone away while recording (the video has
  // ended although is_recording is still set); cleared by start().
  bool encoder_failed() const { return encoder_failed_->load(); }
  // Called once on the writer thread when the encoder goes away mid-recording,
  // with a text for the log. It must only post work (for instance the stop of
  // the recording) and return; it must not call stop() itself.
  void set_encoder_failure_handler(std::function<void(std::string)> handler);

  // A copy of the newest captured frame of the current or last capture.
  std::optional<FrameCopy> latest_frame() const;

 private:
  void join_threads();

  std::shared_ptr<CaptureCells> cells_ = std::make_shared<CaptureCells>();
  std::shared_ptr<std::atomic<bool>> encoder_failed_ = std::make_shared<std::atomic<bool>>(false);
  std::atomic<std::shared_ptr<LatestFrame>> latest_frame_;

  // Guarded by their mutexes, held across the join (the threads never take them).
  std::mutex writer_mutex_;
  std::optional<std::thread> writer_thread_;
  std::shared_ptr<std::atomic<bool>> writer_finished_;
  std::shared_ptr<platform::ChildProcess> encoder_;  // only to kill an encoder that stopped reading
  platform::FileLock recording_lock_;                // on the screen video while it is written
  std::mutex grabber_mutex_;
  std::optional<std::thread> grabber_thread_;
  std::unique_ptr<platform::ScreenCastSession> cast_session_;  // Wayland: the portal's share while capturing

  std::mutex handler_mutex_;
  std::function<void(std::string)> encoder_failure_handler_;
};

}  // namespace tavlet::capture
