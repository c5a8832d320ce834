#pragma once
// The webcam recording as the compositor draws it into the exported frames:
// where it sits on the output's time line (its start delay, the screen's
// pauses it kept recording through, the cuts), and a decoder child that
// gives one picture per output frame from its first one on, square and at the
// tile's size, so the compositor draws the tile as the preview does (fading
// and sliding aside when the camera zooms near it).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"
#include "compositor/frame_size.h"
#include "export/export_records.h"
#include "platform/child_process.h"

namespace tavlet::exporter {

using compositor::FrameSize;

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

// The session has a webcam recording (larger than 1 KiB) and the tile is shown.
bool webcam_used(const OfflineExportConfig& config);

// Cut filter of the webcam stream: empty, or "fps=..,select='not(..)',setpts=..,".
// `start_s` is where the webcam's first frame sits on the output time line; the
// renumbering after the select keeps it there (minus the cuts before it).
std::string build_cut_select_filter(const OfflineExportConfig& config, uint32_t fps, double start_s = 0);

// The webcam decoder of an export: its arguments (raw BGRA frames of `tile` on
// standard output, one per output frame) and the output frame its first
// picture belongs to.
struct WebcamDecoder {
  std::vector<std::string> args;
  uint64_t first_frame = 0;
  FrameSize tile;
};
WebcamDecoder build_webcam_decoder(const OfflineExportConfig& config, uint32_t fps, const WebcamTimeline& cam,
                                   FrameSize tile);

// The tile's size in the composed frames: the webcam size in canvas pixels
// scaled to the frame's height, at least 2 pixels.
FrameSize webcam_tile_size(const OfflineExportConfig& config, FrameSize work);

// Reads the decoder's pictures as the frames are composed.
class WebcamFeed {
 public:
  // Starts the decoder. Fails only when the child cannot be started.
  static Result<std::unique_ptr<WebcamFeed>> start(const std::string& ffmpeg, WebcamDecoder decoder);
  ~WebcamFeed();

  // The picture of output frame `n` (asked for 0, 1, 2 ... in order): none
  // before the webcam's first frame, the last one again after its end.
  const uint8_t* picture_for(uint64_t n);
  FrameSize tile() const { return decoder_.tile; }

 private:
  WebcamFeed(WebcamDecoder decoder, platform::ChildProcess child);
  WebcamDecoder decoder_;
  platform::ChildProcess child_;
  std::vector<uint8_t> picture_;
  bool have_picture_ = false;
  bool ended_ = false;
};

}  // namespace tavlet::exporter
