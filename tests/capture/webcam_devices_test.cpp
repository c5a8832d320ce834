/*
 * Checks how a requested webcam is matched against a list of V4L2 devices, which FFmpeg arguments
 * are built to record it, how a device list becomes JSON, and which capability bits mark a node as
 * a video capture node. Resolution, argument building and the JSON answer work on plain
 * WebcamDevice values, so only the capability case needs the kernel header's constants.
 */
#include "capture/webcam_devices.h"

#include <gtest/gtest.h>
#include <linux/videodev2.h>

namespace tavlet::capture {
namespace {

// Node numbers have a gap; the first device is what every unmatched request falls back to.
const std::vector<WebcamDevice> kTwo = {{"/dev/video0", "Cam A"}, {"/dev/video2", "Cam B"}};

TEST(WebcamDevices, Resolution) {
  struct Case {
    const char* requested;
    const std::vector<WebcamDevice>& devices;
    std::string device, name;
  };
  const std::vector<WebcamDevice> none;
  // A request matches by exact name or by device path. "default_cam", blank, unknown or
  // differently cased names resolve to the first device, and with no devices the request text
  // comes back as both device and name.
  const Case cases[] = {
      {"default_cam", kTwo, "/dev/video0", "Cam A"},
      {"Cam B", kTwo, "/dev/video2", "Cam B"},
      {"/dev/video2", kTwo, "/dev/video2", "Cam B"},
      {"Cam C", kTwo, "/dev/video0", "Cam A"},
      {"   ", kTwo, "/dev/video0", "Cam A"},
      {"", kTwo, "/dev/video0", "Cam A"},
      {"cam b", kTwo, "/dev/video0", "Cam A"},  // exact match only
      {"Cam C", none, "Cam C", "Cam C"},
      {"default_cam", none, "default_cam", "default_cam"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("request '") + c.requested + "'");
    const ResolvedWebcam got = resolve_webcam(c.requested, c.devices);
    EXPECT_EQ(got.device, c.device);
    EXPECT_EQ(got.name, c.name);
  }
}

TEST(WebcamDevices, InputOptionsAndCommandLine) {
  using Args = std::vector<std::string>;
  EXPECT_EQ(webcam_input_args({"/dev/video0", "Integrated Camera"}), (Args{"-f", "v4l2", "-i", "/dev/video0"}));
  // A name containing "droidcam" in any letter case gets a fixed 1280x720 size at 30 fps before
  // the input.
  for (const char* name : {"DroidCam", "droidcam video", "My DROIDCAM"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(webcam_input_args({"/dev/video4", name}),
              (Args{"-f", "v4l2", "-video_size", "1280x720", "-framerate", "30", "-i", "/dev/video4"}));
  }
  // The recording arguments are -y first, then the input arguments, then -an to drop audio and an
  // H.264 yuv420p ultrafast encode at crf 25, with the output path last.
  EXPECT_EQ(webcam_ffmpeg_args({"-f", "v4l2", "-i", "/dev/video0"}, "/s/raw_webcam.mp4"),
            (Args{"-y", "-f", "v4l2", "-i", "/dev/video0", "-an", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-preset",
                  "ultrafast", "-crf", "25", "/s/raw_webcam.mp4"}));
  // A relative output path cannot turn into an option or a protocol.
  EXPECT_EQ(webcam_ffmpeg_args({}, "-x:raw_webcam.mp4").back(), "file:-x:raw_webcam.mp4");
}

TEST(WebcamDevices, ListEntriesAndAnswer) {
  EXPECT_TRUE(webcam_devices_from({}).empty());
  const auto webcams = webcam_devices_from({{"/dev/video0", "Cam A"}, {"/dev/video2", "Cam \"B\""}});
  // The quote inside a name is escaped in the JSON answer.
  EXPECT_EQ(to_json(webcams).dump(), R"([{"id":"/dev/video0","name":"Cam A"},{"id":"/dev/video2","name":"Cam \"B\""}])");
}

TEST(WebcamDevices, OnlyCaptureNodesCount) {
  struct Case {
    const char* what;
    uint32_t caps, device_caps;
    bool device_caps_valid, want;
  };
  // With valid node caps, those decide, so a metadata node is rejected even though its device's
  // overall caps include video capture. Without them, the overall caps decide, and single-planar
  // or multi-planar capture both count.
  const Case cases[] = {
      {"capture node", V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_DEVICE_CAPS, V4L2_CAP_VIDEO_CAPTURE, true, true},
      {"metadata node of a capture device", V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_META_CAPTURE | V4L2_CAP_DEVICE_CAPS,
       V4L2_CAP_META_CAPTURE, true, false},
      {"multi-planar capture", V4L2_CAP_VIDEO_CAPTURE_MPLANE, 0, false, true},
      {"old driver without node caps", V4L2_CAP_VIDEO_CAPTURE, 0, false, true},
      {"output device", V4L2_CAP_VIDEO_OUTPUT, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(platform::is_video_capture_node(c.caps, c.device_caps, c.device_caps_valid), c.want);
  }
}

}  // namespace
}  // namespace tavlet::capture
