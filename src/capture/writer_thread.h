#pragma once
// The writer thread around the constant-frame-rate loop: real clock and pipe,
// "timer-tick" and the tray per recorded second, then waiting for FFmpeg to
// finish the screen video (killing it after about 5 s).
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "capture/capture_cells.h"
#include "capture/cfr_writer.h"
#include "platform/child_process.h"

namespace tavlet::capture {

struct WriterJob {
  std::shared_ptr<CaptureCells> cells;
  std::shared_ptr<LatestFrame> latest_frame;
  std::shared_ptr<std::atomic<bool>> encoder_failed;
  std::function<void(std::string)> on_encoder_failure;  // may be empty
  // The writer alone writes, closes and waits for it; the engine keeps a
  // reference only to kill an encoder that stops reading (see CaptureEngine::stop).
  std::shared_ptr<platform::ChildProcess> encoder;
  std::shared_ptr<std::atomic<bool>> finished;  // set when the thread is done
  CfrWriterConfig config;
};

void run_writer_thread(WriterJob job);

}  // namespace tavlet::capture
