/*
 * Turns the platform's video devices into webcam entries and builds FFmpeg's V4L2 command line for
 * the chosen one. resolve_webcam picks the entry, webcam_input_args adds the input options for it,
 * and webcam_ffmpeg_args wraps those with the encoding options and the output path.
 */
#include "capture/webcam_devices.h"

#include <algorithm>
#include <cctype>

#include "base/log.h"
#include "tools/ffmpeg_args.h"

namespace tavlet::capture {
namespace {

const Logger kListLog{"list_webcams"};

bool is_blank(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

std::string ascii_lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

std::vector<WebcamDevice> webcam_devices_from(const std::vector<platform::VideoDevice>& devices) {
  std::vector<WebcamDevice> webcams;
  for (const auto& device : devices) {
    kListLog.info("Found video device: '{}'", device.card);
    // The device path becomes the id and the card name becomes the name, in the platform's order.
    webcams.push_back({device.path, device.card});
  }
  if (webcams.empty()) kListLog.info("No V4L2 video devices found.");
  return webcams;
}

std::vector<WebcamDevice> list_webcams() { return webcam_devices_from(platform::list_video_devices()); }

nlohmann::ordered_json to_json(const std::vector<WebcamDevice>& devices) {
  auto out = nlohmann::ordered_json::array();
  for (const auto& d : devices) out.push_back({{"id", d.id}, {"name", d.name}});
  return out;
}

ResolvedWebcam resolve_webcam(const std::string& requested, const std::vector<WebcamDevice>& devices) {
  // With nothing listed, the request passes through as both device and name, so FFmpeg is given it
  // unchanged.
  if (devices.empty()) return {requested, requested};
  if (requested != "default_cam" && !is_blank(requested)) {
    for (const auto& d : devices) {
      // The first entry matching by id or by name wins, so a card name shared by two devices
      // resolves to the earlier one.
      if (d.id == requested || d.name == requested) return {d.id, d.name};
    }
  }
  return {devices.front().id, devices.front().name};
}

std::vector<std::string> webcam_input_args(const ResolvedWebcam& webcam) {
  std::vector<std::string> args = {"-f", "v4l2"};
  // The search ignores case, so any card name containing DroidCam, in any case, gets the fixed
  // 1280x720 at 30 fps.
  if (ascii_lower(webcam.name).find("droidcam") != std::string::npos) {
    args.insert(args.end(), {"-video_size", "1280x720", "-framerate", "30"});
  }
  args.insert(args.end(), {"-i", webcam.device});
  return args;
}

std::vector<std::string> webcam_ffmpeg_args(const std::vector<std::string>& input_args,
                                            const std::string& output_path) {
  std::vector<std::string> args = {"-y"};
  args.insert(args.end(), input_args.begin(), input_args.end());
  // -an drops any sound, and the output path, passed through ffmpeg_file_arg, is always the last
  // argument.
  args.insert(args.end(), {"-an", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-preset", "ultrafast", "-crf", "25",
                           tools::ffmpeg_file_arg(output_path)});
  return args;
}

}  // namespace tavlet::capture
