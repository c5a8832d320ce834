/*
 * Lists V4L2 capture devices by scanning /dev for videoN nodes, ordering them by number and
 * querying each for its capabilities and card name. Nodes that cannot be opened or queried, or
 * that lack a capture capability, are skipped.
 */
#include "platform/video_devices.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <optional>

namespace tavlet::platform {
namespace {

// Accepts "video" followed by digits only: "video12" gives 12, while "video", "video0p" and
// "video-1" give nothing.
std::optional<unsigned> video_node_number(const std::string& file_name) {
  constexpr std::string_view kPrefix = "video";
  if (!file_name.starts_with(kPrefix) || file_name.size() == kPrefix.size()) return std::nullopt;
  unsigned number = 0;
  const char* last = file_name.data() + file_name.size();
  const auto [end, error] = std::from_chars(file_name.data() + kPrefix.size(), last, number);
  if (error != std::errc() || end != last) return std::nullopt;
  return number;
}

}  // namespace

bool is_video_capture_node(uint32_t capabilities, uint32_t device_caps, bool device_caps_valid) {
  // With V4L2_CAP_DEVICE_CAPS set, device_caps describes this node alone, while capabilities
  // covers the whole physical device.
  const uint32_t caps = device_caps_valid ? device_caps : capabilities;
  return (caps & (V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_VIDEO_CAPTURE_MPLANE)) != 0;
}

std::vector<VideoDevice> list_video_devices() {
  std::vector<std::pair<unsigned, std::string>> nodes;
  std::error_code error;
  // With the error_code overload, an unreadable /dev gives an empty loop instead of throwing.
  for (const auto& entry : std::filesystem::directory_iterator("/dev", error)) {
    const std::string name = entry.path().filename().string();
    if (auto number = video_node_number(name)) nodes.emplace_back(*number, entry.path().string());
  }
  // Pairs sort by number first, so video2 precedes video10.
  std::sort(nodes.begin(), nodes.end());

  std::vector<VideoDevice> devices;
  for (const auto& [number, path] : nodes) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    v4l2_capability cap{};
    const bool queried = ::ioctl(fd, VIDIOC_QUERYCAP, &cap) == 0;
    ::close(fd);
    if (!queried || !is_video_capture_node(cap.capabilities, cap.device_caps,
                                           (cap.capabilities & V4L2_CAP_DEVICE_CAPS) != 0)) {
      continue;
    }
    const auto* card = reinterpret_cast<const char*>(cap.card);
    // card need not be NUL-terminated, so strnlen bounds the read to its size.
    devices.push_back({path, std::string(card, strnlen(card, sizeof(cap.card)))});
  }
  return devices;
}

}  // namespace tavlet::platform
