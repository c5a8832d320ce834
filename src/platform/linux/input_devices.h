#pragma once
// Clicks, wheel notches and key presses read from the kernel's input devices
// (evdev nodes). On a Wayland desktop XInput2 sees input only over X11
// windows; the devices see all of it, for a user allowed to read them
// (usually the `input` group). Internal to the Linux input layer; the tracker
// thread owns an instance.
#include <sys/poll.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/input_events.h"

namespace tavlet::platform::evdev {

// The Windows virtual-key code of a key by its evdev code (a US layout, as
// the codes name physical keys); 0 for keys without one.
uint32_t key_to_vk(uint16_t code);

// The event* nodes of `folder` this process can read.
std::vector<std::filesystem::path> readable_devices(const std::filesystem::path& folder);

class InputDevices {
 public:
  // Opens every readable event* node of `folder`; finding none is no error.
  explicit InputDevices(const std::filesystem::path& folder);
  ~InputDevices();
  InputDevices(const InputDevices&) = delete;
  InputDevices& operator=(const InputDevices&) = delete;

  size_t count() const { return devices_.size(); }

  // One entry per device, to poll for input.
  void add_poll_entries(std::vector<pollfd>& fds) const;

  // Appends the records of everything queued, without blocking. Pointer
  // records carry no position (the caller stamps them); key records carry
  // the modifiers held before them. A device that fails or ends is closed.
  void read_pending(std::vector<InputRecord>& out);

 private:
  struct Device {
    int fd = -1;
    std::string partial;  // the start of a record a pipe cut in two
  };
  void decode(uint16_t type, uint16_t code, int32_t value, std::vector<InputRecord>& out);
  HeldModifiers modifiers() const;

  std::vector<Device> devices_;
  std::vector<bool> held_;  // by key code
};

}  // namespace tavlet::platform::evdev
