#include "app/commands/device_commands.h"

#include "audio/input_devices.h"
#include "capture/capture_sources.h"
#include "capture/webcam_devices.h"

namespace tavlet::app {

Answer cmd_get_capture_sources(AppState& state) {
  return capture::capture_sources_json(capture::get_capture_sources());
}

Answer cmd_get_audio_input_devices(AppState& state) {
  return audio::to_json(audio::get_audio_input_devices());
}

Answer cmd_get_webcam_devices(AppState& state) { return capture::to_json(capture::list_webcams()); }

}  // namespace tavlet::app
