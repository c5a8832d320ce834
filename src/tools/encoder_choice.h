#pragma once
// The H.264 encoder to use: the first of h264_nvenc, h264_amf and h264_qsv that
// passes a one-frame trial encode, else libx264. Decided once per process.
#include <chrono>
#include <mutex>
#include <string>
#include <string_view>

namespace tavlet::tools {

inline constexpr std::chrono::seconds kEncoderTrialTimeout{30};

// True when a one-frame trial encode of a black 64x64 frame with `encoder`
// succeeds (exit code 0 within kEncoderTrialTimeout). Never reports an error.
bool probe_encoder(const std::string& ffmpeg_path, std::string_view encoder);

// Runs the trials in order of preference with `ffmpeg_path` and prints the one
// "[bin_finder]" line naming the result.
std::string detect_hw_encoder_with(const std::string& ffmpeg_path);
// The same with find_ffmpeg().
std::string detect_hw_encoder();

// A once-filled encoder name: the first get() runs the detection while
// concurrent first callers wait; later calls return the stored name.
class EncoderChoiceCell {
 public:
  explicit EncoderChoiceCell(std::string ffmpeg_path_override = {})
      : ffmpeg_path_override_(std::move(ffmpeg_path_override)) {}
  const std::string& get();

 private:
  std::string ffmpeg_path_override_;  // empty: find_ffmpeg() at the first get()
  std::once_flag once_;
  std::string name_;
};

// The process's choice. Any thread; the first call blocks for up to three trials.
const std::string& preferred_encoder();

}  // namespace tavlet::tools
