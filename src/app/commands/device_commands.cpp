#include "app/commands/device_commands.h"

#include "capture/webcam_devices.h"

namespace tavlet::app {

Answer cmd_get_capture_sources(AppState& state) { return not_available("get_capture_sources"); }

Answer cmd_get_audio_input_devices(AppState& state) {
  return not_available("get_audio_input_devices");
}

Answer cmd_get_webcam_devices(AppState& state) { return capture::to_json(capture::list_webcams()); }

}  // namespace tavlet::app
