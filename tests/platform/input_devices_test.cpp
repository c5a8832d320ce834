// The input devices' records, read from files and pipes of kernel input
// events laid out as a device delivers them.
#include "platform/linux/input_devices.h"

#include <fcntl.h>
#include <linux/input.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tavlet::platform::evdev {
namespace {

namespace fs = std::filesystem;

struct Raw {
  uint16_t type;
  uint16_t code;
  int32_t value;
};

std::string bytes_of(const std::vector<Raw>& raws) {
  std::string bytes;
  for (const Raw& raw : raws) {
    input_event event{};
    event.type = raw.type;
    event.code = raw.code;
    event.value = raw.value;
    bytes.append(reinterpret_cast<const char*>(&event), sizeof(event));
  }
  return bytes;
}

class DeviceFolder {
 public:
  DeviceFolder() {
    char name[] = "/tmp/tavlet-evdev-XXXXXX";
    path_ = mkdtemp(name);
  }
  ~DeviceFolder() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }
  void write(const std::string& name, const std::string& bytes) const {
    const int fd = ::open((path_ / name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
  }

 private:
  fs::path path_;
};

struct Expected {
  InputKind kind;
  MouseButton button = MouseButton::None;
  int32_t wheel_delta = 0;
  uint32_t vk = 0;
  bool ctrl = false;
};

struct Case {
  const char* name;
  std::vector<Raw> raws;
  std::vector<Expected> expected;
};

const Case kCases[] = {
    {"buttons",
     {{EV_KEY, BTN_LEFT, 1}, {EV_SYN, SYN_REPORT, 0}, {EV_KEY, BTN_LEFT, 0}, {EV_KEY, BTN_RIGHT, 1},
      {EV_KEY, BTN_MIDDLE, 0}},
     {{InputKind::ButtonDown, MouseButton::Left}, {InputKind::ButtonUp, MouseButton::Left},
      {InputKind::ButtonDown, MouseButton::Right}, {InputKind::ButtonUp, MouseButton::Middle}}},
    {"wheel notches one record each",
     {{EV_REL, REL_WHEEL, 2}, {EV_REL, REL_WHEEL, -1}, {EV_REL, REL_X, 5}},
     {{InputKind::Wheel, MouseButton::None, 120}, {InputKind::Wheel, MouseButton::None, 120},
      {InputKind::Wheel, MouseButton::None, -120}}},
    {"keys, repeats left out",
     {{EV_KEY, KEY_A, 1}, {EV_KEY, KEY_A, 2}, {EV_KEY, KEY_A, 0}, {EV_KEY, KEY_F10, 1}, {EV_KEY, KEY_F9, 0}},
     {{InputKind::KeyDown, MouseButton::None, 0, 'A'}, {InputKind::KeyUp, MouseButton::None, 0, 'A'},
      {InputKind::KeyDown, MouseButton::None, 0, 121}, {InputKind::KeyUp, MouseButton::None, 0, 120}}},
    {"modifiers held before the key",
     {{EV_KEY, KEY_RIGHTCTRL, 1}, {EV_KEY, KEY_C, 1}, {EV_KEY, KEY_RIGHTCTRL, 0}, {EV_KEY, KEY_C, 0}},
     {{InputKind::KeyDown, MouseButton::None, 0, 163}, {InputKind::KeyDown, MouseButton::None, 0, 'C', true},
      {InputKind::KeyUp, MouseButton::None, 0, 163, true}, {InputKind::KeyUp, MouseButton::None, 0, 'C'}}},
    {"codes without a key of ours",
     {{EV_KEY, KEY_MUTE, 1}, {EV_KEY, BTN_TOUCH, 1}, {EV_KEY, BTN_SIDE, 1}, {EV_ABS, ABS_X, 300}},
     {}},
};

TEST(InputDevices, DecodesTheRecordsOfEachDevice) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    DeviceFolder folder;
    folder.write("event3", bytes_of(c.raws));
    folder.write("mouse0", bytes_of({{EV_KEY, BTN_LEFT, 1}}));  // not an event node: left alone
    InputDevices devices(folder.path());
    ASSERT_EQ(devices.count(), 1u);
    std::vector<InputRecord> records;
    devices.read_pending(records);
    ASSERT_EQ(records.size(), c.expected.size());
    for (size_t i = 0; i < records.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(records[i].kind, c.expected[i].kind);
      EXPECT_EQ(records[i].button, c.expected[i].button);
      EXPECT_EQ(records[i].wheel_delta, c.expected[i].wheel_delta);
      EXPECT_EQ(records[i].vk_code, c.expected[i].vk);
      EXPECT_EQ(records[i].modifiers.ctrl, c.expected[i].ctrl);
    }
    // A file's end is a device gone: it is closed, and nothing more comes.
    EXPECT_EQ(devices.count(), 0u);
  }
}

TEST(InputDevices, JoinsARecordThatArrivesInTwoParts) {
  DeviceFolder folder;
  const fs::path node = folder.path() / "event0";
  ASSERT_EQ(mkfifo(node.c_str(), 0600), 0);
  InputDevices devices(folder.path());
  ASSERT_EQ(devices.count(), 1u);
  const int writer = ::open(node.c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  const std::string bytes = bytes_of({{EV_KEY, BTN_LEFT, 1}});
  const size_t half = bytes.size() / 2;

  std::vector<InputRecord> records;
  ASSERT_EQ(::write(writer, bytes.data(), half), static_cast<ssize_t>(half));
  devices.read_pending(records);
  EXPECT_TRUE(records.empty());
  ASSERT_EQ(::write(writer, bytes.data() + half, bytes.size() - half), static_cast<ssize_t>(bytes.size() - half));
  devices.read_pending(records);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].kind, InputKind::ButtonDown);
  EXPECT_EQ(devices.count(), 1u);  // a quiet device stays open
  ::close(writer);
}

TEST(InputDevices, AFolderWithoutDevicesGivesNone) {
  EXPECT_TRUE(readable_devices("/nonexistent-input-folder").empty());
  DeviceFolder folder;
  InputDevices devices(folder.path());
  EXPECT_EQ(devices.count(), 0u);
  std::vector<InputRecord> records;
  devices.read_pending(records);
  EXPECT_TRUE(records.empty());
}

TEST(InputDevices, NamesKeysAsTheX11LayerDoes) {
  const std::pair<uint16_t, uint32_t> cases[] = {
      {KEY_Q, 'Q'}, {KEY_0, '0'}, {KEY_F1, 112}, {KEY_F12, 123}, {KEY_F24, 135}, {KEY_ESC, 27},
      {KEY_LEFTSHIFT, 160}, {KEY_KP5, 101}, {KEY_SPACE, 32}, {KEY_MUTE, 0},
  };
  for (const auto& [code, vk] : cases) {
    SCOPED_TRACE(code);
    EXPECT_EQ(key_to_vk(code), vk);
  }
}

}  // namespace
}  // namespace tavlet::platform::evdev
