#pragma once
// The export encoder's argument list: raw BGRA frames on standard input, the
// webcam and audio inputs, the preferred H.264 encoder, the filter graph
// (inline, or through a script file when long) and the MP4 output.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "export/export_audio_graph.h"
#include "export/export_records.h"
#include "export/export_timing.h"

namespace tavlet::exporter {

// Where the webcam recording sits on the screen's time line.
struct WebcamTimeline {
  double offset_s = 0;  // webcam start after the screen start
  // Pauses on the webcam's own time line (seconds from its first frame): the
  // webcam keeps recording while the screen is paused, so these are cut out.
  std::vector<std::pair<double, double>> pauses_s;
};

// "webcam_delay_ms" when a non-negative integer, else 0.
double manifest_webcam_delay_ms(const std::string& session_dir);
// "webcam_pauses_ms": [{"start_ms":a,"end_ms":b}, ...] or [[a,b], ...].
std::vector<std::pair<double, double>> manifest_webcam_pauses_s(const std::string& session_dir);
// The ground truth (screen minus webcam stream length, when 0 < d <= 5 s) or
// the manifest delay clamped to 2.5 s. Prints the decision line.
double webcam_offset_s(double manifest_delay_ms, std::optional<double> screen_s,
                       std::optional<double> webcam_s);

bool webcam_used(const OfflineExportConfig& config);

struct EncoderCommandInputs {
  const OfflineExportConfig* config = nullptr;  // with the frame-aligned cuts
  uint32_t fps = 30;
  FrameSize work;
  FrameSize output;
  bool needs_upscale = false;
  AudioInputs audio;
  std::string encoder_name = "libx264";
  std::string ffprobe_path = "ffprobe";
  std::string output_file;  // the file FFmpeg writes (a temporary beside the target)
};

// Cut filter of the webcam stream: empty, or "fps=..,select='not(..)',setpts=..,".
// `start_s` is where the webcam's first frame sits on the output time line; the
// renumbering after the select keeps it there (minus the cuts before it).
std::string build_cut_select_filter(const OfflineExportConfig& config, uint32_t fps,
                                    double start_s = 0);

std::vector<std::string> encoder_video_options(const std::string& encoder_name);

// May write the webcam images and `_export_filter.txt` into the session folder.
std::vector<std::string> build_encoder_command(const EncoderCommandInputs& in);
// The same with the webcam timeline given (no manifest or probe reads).
std::vector<std::string> build_encoder_command(const EncoderCommandInputs& in,
                                               const std::optional<WebcamTimeline>& webcam);

inline constexpr size_t kInlineGraphLimitBytes = 4000;

}  // namespace tavlet::exporter
