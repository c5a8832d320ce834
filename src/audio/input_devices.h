#pragma once
// The microphone list of the recording setup. Ids are "audio_in_{n}", n the
// device's position among the capture devices (a device whose name cannot be
// read keeps its number but is left out); "default_mic" when no entry remains.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/audio_stream.h"

namespace tavlet::audio {

struct AudioInputDevice {
  std::string id;
  std::string name;
  std::string device_type;  // always "input"
  bool is_default = false;
};

// Never fails and never returns an empty list.
std::vector<AudioInputDevice> get_audio_input_devices(platform::AudioSystem& system);
std::vector<AudioInputDevice> get_audio_input_devices();  // the default sound server

// Calls `on_change` (on a thread of the sound server's connection) whenever a
// capture device is added or removed, as long as the returned watch lives;
// nothing when the server cannot be watched (the lists then refresh only when
// asked for).
std::unique_ptr<platform::AudioDeviceWatch> watch_audio_input_devices(std::function<void()> on_change);

// The command's answer: an array of {id, name, device_type, is_default}.
nlohmann::ordered_json to_json(const std::vector<AudioInputDevice>& devices);

}  // namespace tavlet::audio
