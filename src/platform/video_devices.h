#pragma once
// Video capture devices (webcams) of the system. On Linux: the /dev/video*
// nodes that report the video-capture capability; metadata and output nodes
// are left out. Any thread; blocks only for the device queries.
#include <cstdint>
#include <string>
#include <vector>

namespace tavlet::platform {

struct VideoDevice {
  std::string path;  // e.g. /dev/video0: what FFmpeg opens
  std::string card;  // the driver's name for the device
};

// In ascending device number; empty when there is none (or none can be opened).
std::vector<VideoDevice> list_video_devices();

// Whether a node reports video capture: its own capabilities when the driver
// gives them (`device_caps_valid`), else the whole device's.
bool is_video_capture_node(uint32_t capabilities, uint32_t device_caps, bool device_caps_valid);

}  // namespace tavlet::platform
