#pragma once
// The frame pipeline of an offline export: an FFmpeg decoder writes raw
// yuv420p frames, the calling thread composes every kept frame into a yuv420p
// frame (through BGRA), an FFmpeg encoder reads the composed frames. Three
// threads ("export-reader", the caller, "export-writer") are joined by four
// bounded queues of reusable buffers, so no memory is allocated per frame.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"
#include "export/export_records.h"
#include "export/export_timing.h"
#include "platform/child_process.h"

namespace tavlet::exporter {

// When a composed frame lies: its source time and its time in the output
// (the kept frames one after the other, cuts removed).
struct FrameTime {
  double source_ms = 0;
  double output_ms = 0;
  uint64_t index = 0;  // the output frame's number
};

// Draws the frame at `time` from `source` into `work`, both BGRA.
using FrameComposer =
    std::function<void(const FrameTime& time, std::span<const uint8_t> source, std::span<uint8_t> work)>;
// The same from the decoder's yuv420p frame straight into the encoder's.
using YuvComposer = FrameComposer;

struct PipelineInputs {
  std::string ffmpeg_path;
  std::vector<std::string> decoder_args;
  std::vector<std::string> encoder_args;
  FrameSize source;
  FrameSize work;
  uint32_t fps = 30;
  uint64_t in_time_ms = 0;
  std::vector<CutRegion> cuts;  // frame-aligned
  // One of the two: the yuv420p composer when set, else the BGRA one between
  // the loop's own conversions.
  YuvComposer compose_yuv;
  FrameComposer compose;
  // After each composed frame: composed count and seconds since the loop started.
  std::function<void(uint64_t composed, double elapsed_s)> on_frame;
  const std::atomic<bool>* cancel = nullptr;
  // No frame read or written for this long ends both children (a child
  // that hangs, a source that never delivers).
  std::chrono::milliseconds stall_timeout{60000};
  // The encoder's own finishing after its input ends.
  std::chrono::milliseconds finish_timeout{600000};
};

struct PipelineOutcome {
  bool cancelled = false;
  uint64_t composed = 0;
  double elapsed_s = 0;
  platform::ExitStatus encoder_status;  // set when not cancelled
  bool stalled = false;                 // a child stopped moving and was ended
  std::string decoder_stderr;
  std::string encoder_stderr;
  std::string reader_error;
  std::string writer_error;
};

// The decoder's arguments: seek and length in the video's own time (the
// real-time values divided by the speed ratio), the speed filter, and a scale
// to the buffer size so a mis-probed source can never misalign frames.
std::vector<std::string> build_decoder_args(const std::string& source_video, uint64_t in_time_ms,
                                            uint64_t out_time_ms, std::optional<double> speed_ratio,
                                            uint32_t fps, FrameSize source);

// Runs the pipeline to its end. Fails only at start-up (processes or threads
// that cannot be started); both children are then killed and reaped.
Result<PipelineOutcome> run_frame_pipeline(const PipelineInputs& in);

// The last few thousand bytes of a child's error output: once the text grows
// beyond 8000 bytes it is cut to its last 4000.
std::string collect_stderr_tail(platform::ChildProcess& child);
void keep_tail(std::string& text);

}  // namespace tavlet::exporter
