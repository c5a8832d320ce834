/*
 * Picks the H.264 encoder by running one-frame trial encodes through FFmpeg, walking the hardware
 * list in order of preference and stopping at the first that succeeds, else libx264.
 * EncoderChoiceCell stores the answer behind a once_flag, and preferred_encoder keeps one
 * process-wide cell.
 */
#include "tools/encoder_choice.h"

#include <array>

#include "base/log.h"
#include "platform/child_process.h"
#include "tools/ffmpeg_locator.h"

namespace tavlet::tools {
namespace {

struct HardwareEncoder {
  std::string_view name;
  std::string_view message;
};

// Order of preference when a machine has more than one working encoder.
constexpr std::array<HardwareEncoder, 3> kHardwareEncoders = {{
    {"h264_nvenc", "Detected hardware support for Nvidia NVENC (h264_nvenc)"},
    {"h264_amf", "Detected hardware support for AMD AMF (h264_amf)"},
    {"h264_qsv", "Detected hardware support for Intel QSV (h264_qsv)"},
}};

}  // namespace

bool probe_encoder(const std::string& ffmpeg_path, std::string_view encoder) {
  platform::SpawnOptions options;
  options.program = ffmpeg_path;
  // A synthetic black frame from lavfi goes to the null muxer, so the trial needs no input file
  // and writes nothing.
  options.args = {"-y", "-f", "lavfi", "-i", "color=c=black:s=64x64", "-frames:v", "1",
                  "-c:v", std::string(encoder), "-f", "null", "-"};
  // A hung driver must not hold the first recording or export forever.
  auto run = platform::run_to_completion(options, kEncoderTrialTimeout);
  // A failed spawn, a timeout and a non-zero exit all count as no support.
  return run && !run->timed_out && run->status.success();
}

std::string detect_hw_encoder_with(const std::string& ffmpeg_path) {
  const Logger log{"bin_finder"};
  for (const auto& encoder : kHardwareEncoders) {
    if (probe_encoder(ffmpeg_path, encoder.name)) {
      log.info("{}", encoder.message);
      return std::string(encoder.name);
    }
  }
  log.info("No hardware encoders detected. Falling back to software libx264");
  return "libx264";
}

std::string detect_hw_encoder() { return detect_hw_encoder_with(find_ffmpeg()); }

const std::string& EncoderChoiceCell::get() {
  std::call_once(once_, [this] {
    name_ = ffmpeg_path_override_.empty() ? detect_hw_encoder() : detect_hw_encoder_with(ffmpeg_path_override_);
  });
  return name_;
}

const std::string& preferred_encoder() {
  // A function-local static is initialized once even under concurrent first calls; its empty
  // override means find_ffmpeg is used.
  static EncoderChoiceCell cell;
  return cell.get();
}

}  // namespace tavlet::tools
