/*
 * Builds the microphone list from the sound server's capture devices, marking an entry as default
 * when its name equals the default input's name. It also converts the list to the command's JSON
 * and turns a watch the server refuses into a logged null.
 */
#include "audio/input_devices.h"

#include <fmt/format.h>

#include "base/log.h"

namespace tavlet::audio {
namespace {
const Logger kLog{"AudioRecorder"};
}  // namespace

std::vector<AudioInputDevice> get_audio_input_devices(platform::AudioSystem& system) {
  std::vector<AudioInputDevice> result;
  if (auto devices = system.input_devices()) {
    std::optional<std::string> default_name;
    // A failed or empty default lookup leaves every entry unmarked; because names are compared,
    // every device that shares the default's name is marked.
    if (auto fallback = system.default_input(); fallback && *fallback) default_name = (*fallback)->name;
    for (size_t i = 0; i < devices->size(); ++i) {
      const auto& name = (*devices)[i].name;
      if (!name) continue;
      result.push_back({fmt::format("audio_in_{}", i), *name, "input", default_name && *default_name == *name});
    }
  }
  // Also reached when the device query itself fails, or when no device name could be read.
  if (result.empty()) result.push_back({"default_mic", "Default Microphone", "input", true});
  return result;
}

std::vector<AudioInputDevice> get_audio_input_devices() {
  return get_audio_input_devices(*platform::make_audio_system());
}

std::unique_ptr<platform::AudioDeviceWatch> watch_audio_input_devices(std::function<void()> on_change) {
  auto watch = platform::make_audio_system()->watch_input_devices(std::move(on_change));
  if (!watch) {
    kLog.info("device changes are not followed: {}", watch.error());
    return nullptr;
  }
  return std::move(*watch);
}

nlohmann::ordered_json to_json(const std::vector<AudioInputDevice>& devices) {
  auto out = nlohmann::ordered_json::array();
  for (const auto& d : devices) {
    out.push_back({{"id", d.id}, {"name", d.name}, {"device_type", d.device_type}, {"is_default", d.is_default}});
  }
  return out;
}

}  // namespace tavlet::audio
