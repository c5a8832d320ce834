// Which input device a microphone id selects (the page sends the device's name).
#include <gtest/gtest.h>

#include "audio/fake_audio_system.h"
#include "audio/track_thread.h"

namespace tavlet::audio {
namespace {

using testing_audio::device;

TEST(MicChoice, ByNumberThenEqualNameThenContainedName) {
  testing_audio::FakeAudioSystem system;
  system.inputs = {device("builtin", "Built-in Audio"), device("nameless", std::nullopt), device("usb", "USB Mic"),
                   device("usb_pro", "USB Mic Pro")};
  const struct {
    std::string id;
    const char* device;  // nullptr: the default input
    bool fell_back;
  } cases[] = {
      {"audio_in_0", "builtin", false},
      {"audio_in_2", "usb", false},
      {"audio_in_9", nullptr, true},
      {"default_mic", nullptr, false},
      {"USB Mic", "usb", false},
      // Equal beats contained, though "USB Mic" stands first and occurs within.
      {"USB Mic Pro", "usb_pro", false},
      {"Front USB Mic (2)", "usb", false},
      {"Built-in Audio Analog Stereo", "builtin", false},
      {"usb mic", nullptr, true},
      {"Webcam", nullptr, true},
      {"", nullptr, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const MicChoice choice = resolve_mic(system, c.id);
    if (c.device) {
      ASSERT_TRUE(choice.device);
      EXPECT_EQ(choice.device->id, c.device);
    } else {
      EXPECT_FALSE(choice.device);
    }
    EXPECT_EQ(choice.fell_back, c.fell_back);
  }

  system.fail_listing = true;
  const MicChoice unlisted = resolve_mic(system, "USB Mic");
  EXPECT_FALSE(unlisted.device);
  EXPECT_TRUE(unlisted.fell_back);
}

}  // namespace
}  // namespace tavlet::audio
