#pragma once
// The direct transcode behind export_video_session: one video file and one
// audio file cut to a range, scaled to 1920x1080 (or 3840x2160 for "4K") at a
// constant frame rate, audio optionally enhanced, encoded by the first H.264
// encoder of a fixed ladder that succeeds. Lines go to standard output tagged
// "[EncoderEngine]"; progress goes out as "export-progress". Any thread; blocks
// for the whole run. Keeps no state between calls.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "export/direct_export_progress.h"
#include "export/export_records.h"

namespace tavlet::exporter {

struct LadderEncoder {
  std::string_view name;
  std::vector<std::string_view> options;
};
// h264_nvenc, h264_amf, h264_qsv, libx264, tried in this order.
const std::vector<LadderEncoder>& direct_export_ladder();

// "3840:2160" for exactly "4K", else "1920:1080".
std::string_view direct_export_scale(std::string_view resolution);

// Seconds of a millisecond count in the shortest plain decimal ("0", "1.5", "0.001").
std::string shortest_seconds_text(double seconds);

// The resampling filter, followed by the enhancement chain unless
// enhance_audio is false (noise strength 3..20 from noise_reduction, gain
// (volume_boost - 50) x 0.4 dB).
std::string direct_export_audio_filter(const ExportConfig& config);

// The output when output_path is empty: "export_{resolution}_{fps}.{format}"
// in `folder`. resolution must be 1..32 of [A-Za-z0-9_-] and format one of
// mp4, mov, mkv, so that no value can reach outside the folder.
Result<std::string> fallback_output_path(const ExportConfig& config, const std::string& folder);
// The folder of that file: ~/TavletExports before the setup step stored the
// application handle, then Videos/Tavlet (./Tavlet without a Videos folder).
std::string fallback_output_folder();

// The FFmpeg arguments of one attempt. Input and output paths are used as
// given here; run_direct_export passes absolute or "file:" forms.
struct DirectExportPaths {
  std::string video;
  std::string audio;
  std::string output;
};
std::vector<std::string> direct_export_args(const ExportConfig& config, const DirectExportPaths& paths,
                                            const LadderEncoder& encoder);

using ExportProgressSink = std::function<void(const ExportProgress&)>;
// Emits "export-progress" with the payload (failures ignored).
void emit_export_progress(const ExportProgress& progress);

// The whole run. Answers the output path; fails when an input is not an
// existing regular file, the fallback name is refused, or every encoder of the
// ladder failed (then no finished event is sent).
Result<std::string> run_direct_export(const ExportConfig& config, const ExportProgressSink& sink);
Result<std::string> run_direct_export_with(const ExportConfig& config, const std::string& ffmpeg_path,
                                           const ExportProgressSink& sink);

}  // namespace tavlet::exporter
