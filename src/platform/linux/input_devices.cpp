#include "platform/linux/input_devices.h"

#include <fcntl.h>
#include <linux/input.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace tavlet::platform::evdev {
namespace {

// Keys whose codes do not run in step with their virtual keys.
constexpr std::array<std::pair<uint16_t, uint16_t>, 95> kKeys = {{
    {KEY_A, 'A'}, {KEY_B, 'B'}, {KEY_C, 'C'}, {KEY_D, 'D'}, {KEY_E, 'E'}, {KEY_F, 'F'}, {KEY_G, 'G'},
    {KEY_H, 'H'}, {KEY_I, 'I'}, {KEY_J, 'J'}, {KEY_K, 'K'}, {KEY_L, 'L'}, {KEY_M, 'M'}, {KEY_N, 'N'},
    {KEY_O, 'O'}, {KEY_P, 'P'}, {KEY_Q, 'Q'}, {KEY_R, 'R'}, {KEY_S, 'S'}, {KEY_T, 'T'}, {KEY_U, 'U'},
    {KEY_V, 'V'}, {KEY_W, 'W'}, {KEY_X, 'X'}, {KEY_Y, 'Y'}, {KEY_Z, 'Z'},
    {KEY_0, '0'}, {KEY_1, '1'}, {KEY_2, '2'}, {KEY_3, '3'}, {KEY_4, '4'}, {KEY_5, '5'}, {KEY_6, '6'},
    {KEY_7, '7'}, {KEY_8, '8'}, {KEY_9, '9'},
    {KEY_KP0, 96}, {KEY_KP1, 97}, {KEY_KP2, 98}, {KEY_KP3, 99}, {KEY_KP4, 100}, {KEY_KP5, 101},
    {KEY_KP6, 102}, {KEY_KP7, 103}, {KEY_KP8, 104}, {KEY_KP9, 105},
    {KEY_F11, 122}, {KEY_F12, 123},
    {KEY_BACKSPACE, 8}, {KEY_TAB, 9}, {KEY_ENTER, 13}, {KEY_KPENTER, 13}, {KEY_PAUSE, 19},
    {KEY_CAPSLOCK, 20}, {KEY_ESC, 27}, {KEY_SPACE, 32}, {KEY_PAGEUP, 33}, {KEY_PAGEDOWN, 34},
    {KEY_END, 35}, {KEY_HOME, 36}, {KEY_LEFT, 37}, {KEY_UP, 38}, {KEY_RIGHT, 39}, {KEY_DOWN, 40},
    {KEY_SYSRQ, 44}, {KEY_INSERT, 45}, {KEY_DELETE, 46}, {KEY_LEFTMETA, 91}, {KEY_RIGHTMETA, 92},
    {KEY_COMPOSE, 93}, {KEY_KPASTERISK, 106}, {KEY_KPPLUS, 107}, {KEY_KPMINUS, 109}, {KEY_KPDOT, 110},
    {KEY_KPSLASH, 111}, {KEY_NUMLOCK, 144}, {KEY_SCROLLLOCK, 145}, {KEY_LEFTSHIFT, 160},
    {KEY_RIGHTSHIFT, 161}, {KEY_LEFTCTRL, 162}, {KEY_RIGHTCTRL, 163}, {KEY_LEFTALT, 164},
    {KEY_RIGHTALT, 165}, {KEY_SEMICOLON, 186}, {KEY_EQUAL, 187}, {KEY_COMMA, 188}, {KEY_MINUS, 189},
    {KEY_DOT, 190}, {KEY_SLASH, 191}, {KEY_GRAVE, 192}, {KEY_LEFTBRACE, 219}, {KEY_BACKSLASH, 220},
    {KEY_RIGHTBRACE, 221}, {KEY_APOSTROPHE, 222}, {KEY_102ND, 226},
}};

bool is_event_node(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  return name.starts_with("event");
}

}  // namespace

uint32_t key_to_vk(uint16_t code) {
  if (code >= KEY_F1 && code <= KEY_F10) return 112u + (code - KEY_F1);
  if (code >= KEY_F13 && code <= KEY_F24) return 124u + (code - KEY_F13);
  for (const auto& [key, vk] : kKeys) {
    if (key == code) return vk;
  }
  return 0;
}

std::vector<std::filesystem::path> readable_devices(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> found;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    if (is_event_node(entry.path()) && access(entry.path().c_str(), R_OK) == 0) found.push_back(entry.path());
  }
  std::sort(found.begin(), found.end());
  return found;
}

InputDevices::InputDevices(const std::filesystem::path& folder) : held_(KEY_CNT, false) {
  for (const auto& path : readable_devices(folder)) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) devices_.push_back({fd, {}});
  }
}

InputDevices::~InputDevices() {
  for (const Device& device : devices_) ::close(device.fd);
}

void InputDevices::add_poll_entries(std::vector<pollfd>& fds) const {
  for (const Device& device : devices_) fds.push_back({device.fd, POLLIN, 0});
}

void InputDevices::read_pending(std::vector<InputRecord>& out) {
  std::array<char, 64 * sizeof(input_event)> buffer{};
  for (auto it = devices_.begin(); it != devices_.end();) {
    Device& device = *it;
    bool gone = false;
    for (;;) {
      const ssize_t got = ::read(device.fd, buffer.data(), buffer.size());
      if (got < 0 && errno == EINTR) continue;
      if (got < 0 && errno == EAGAIN) break;
      if (got <= 0) {
        gone = true;  // unplugged, or the end of a recorded stream
        break;
      }
      device.partial.append(buffer.data(), static_cast<size_t>(got));
      size_t used = 0;
      for (; used + sizeof(input_event) <= device.partial.size(); used += sizeof(input_event)) {
        input_event event{};
        std::memcpy(&event, device.partial.data() + used, sizeof(event));
        decode(event.type, event.code, event.value, out);
      }
      device.partial.erase(0, used);
    }
    if (gone) {
      ::close(device.fd);
      it = devices_.erase(it);
    } else {
      ++it;
    }
  }
}

void InputDevices::decode(uint16_t type, uint16_t code, int32_t value, std::vector<InputRecord>& out) {
  InputRecord record;
  if (type == EV_REL && code == REL_WHEEL && value != 0) {
    // One record per notch, as XInput2 reports them.
    for (int32_t notch = 0; notch < std::abs(value); ++notch) {
      record.kind = InputKind::Wheel;
      record.wheel_delta = value > 0 ? 120 : -120;
      out.push_back(record);
    }
    return;
  }
  // Held keys repeat (value 2): a repeat is no new press.
  if (type != EV_KEY || value > 1 || code >= KEY_CNT) return;
  const bool press = value == 1;
  switch (code) {
    case BTN_LEFT: record.button = MouseButton::Left; break;
    case BTN_RIGHT: record.button = MouseButton::Right; break;
    case BTN_MIDDLE: record.button = MouseButton::Middle; break;
    default: break;
  }
  if (record.button != MouseButton::None) {
    record.kind = press ? InputKind::ButtonDown : InputKind::ButtonUp;
    out.push_back(record);
    return;
  }
  const uint32_t vk = key_to_vk(code);
  if (vk == 0) return;  // other buttons, touch and tool codes
  record.kind = press ? InputKind::KeyDown : InputKind::KeyUp;
  record.vk_code = vk;
  record.modifiers = modifiers();
  held_[code] = press;
  out.push_back(record);
}

HeldModifiers InputDevices::modifiers() const {
  HeldModifiers mods;
  mods.ctrl = held_[KEY_LEFTCTRL] || held_[KEY_RIGHTCTRL];
  mods.shift = held_[KEY_LEFTSHIFT] || held_[KEY_RIGHTSHIFT];
  mods.alt = held_[KEY_LEFTALT] || held_[KEY_RIGHTALT];
  mods.cmd = held_[KEY_LEFTMETA] || held_[KEY_RIGHTMETA];
  return mods;
}

}  // namespace tavlet::platform::evdev
