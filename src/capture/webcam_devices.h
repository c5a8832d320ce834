#pragma once
// The webcam list of the recording setup and how a requested webcam becomes
// FFmpeg's input. A webcam's id is its device path (what FFmpeg opens), its
// name the driver's card name.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/video_devices.h"

namespace tavlet::capture {

struct WebcamDevice {
  std::string id;    // device path, e.g. /dev/video0
  std::string name;  // card name
};

// Entries for the capture devices, in device order, each announced with
// "[list_webcams] Found video device: '{name}'"; an empty result is announced too.
std::vector<WebcamDevice> webcam_devices_from(const std::vector<platform::VideoDevice>& devices);
// The system's webcams. Never fails: empty when there is none.
std::vector<WebcamDevice> list_webcams();

// The command's answer: an array of {id, name}.
nlohmann::ordered_json to_json(const std::vector<WebcamDevice>& devices);

struct ResolvedWebcam {
  std::string device;  // what FFmpeg opens
  std::string name;    // for log lines and the device-specific options
};

// "default_cam", an empty or blank request, or one that matches no listed id
// or name: the first listed webcam. An exact id or name match: that webcam.
// With no webcam listed the request is used unchanged.
ResolvedWebcam resolve_webcam(const std::string& requested, const std::vector<WebcamDevice>& devices);

// FFmpeg's input options for the webcam ("-f v4l2", size and rate for the
// DroidCam virtual camera, "-i" device).
std::vector<std::string> webcam_input_args(const ResolvedWebcam& webcam);

// The whole argument list: input options, then H.264 encoding without sound
// into `output_path`.
std::vector<std::string> webcam_ffmpeg_args(const std::vector<std::string>& input_args, const std::string& output_path);

}  // namespace tavlet::capture
