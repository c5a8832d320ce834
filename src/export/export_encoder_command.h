#pragma once
// The export encoder's argument list: the composed yuv420p frames on standard
// input (the webcam tile is already drawn into them), the audio inputs, the
// preferred H.264 encoder, the filter graph (inline, or through a script file
// when long) and the MP4 output.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "export/export_audio_graph.h"
#include "export/export_records.h"
#include "export/export_timing.h"

namespace tavlet::exporter {

struct EncoderCommandInputs {
  const OfflineExportConfig* config = nullptr;  // with the frame-aligned cuts
  uint32_t fps = 30;
  FrameSize work;
  FrameSize output;
  bool needs_upscale = false;
  AudioInputs audio;
  std::string encoder_name = "libx264";
  std::string output_file;  // the file FFmpeg writes (a temporary beside the target)
};

std::vector<std::string> encoder_video_options(const std::string& encoder_name);

// May write `_export_filter.txt` into the session folder.
std::vector<std::string> build_encoder_command(const EncoderCommandInputs& in);

inline constexpr size_t kInlineGraphLimitBytes = 4000;

}  // namespace tavlet::exporter
