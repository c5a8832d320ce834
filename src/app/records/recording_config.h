#pragma once
// Settings of one recording, sent by the page as `config` of
// prepare_recording and start_recording. Keys are the snake_case field names.
#include <cstdint>
#include <optional>
#include <string>

#include "base/record_reader.h"
#include "base/result.h"

namespace tavlet::app {

struct RecordingConfig {
  std::string source_id;                        // "display_<n>", "window_active", "crop_region"
  std::optional<std::string> mic_device_id;     // none: no microphone track
  bool system_audio = false;                    // also record the default output (loopback)
  std::optional<std::string> webcam_device_id;  // none: no webcam recording
  uint32_t fps = 0;                             // 0 passes the reader; the recorder refuses it
  std::string output_path;                      // empty: the default projects folder
  std::optional<std::string> project_name;      // names the session folder

  bool operator==(const RecordingConfig&) const = default;
};

// Reads the object or array form; failure texts as the page shows them
// ("missing field `source_id`", "invalid type: floating point `30.0`, expected u32").
Result<RecordingConfig> read_recording_config(const reader::Json& value);

}  // namespace tavlet::app

template <>
struct tavlet::reader::ValueReader<tavlet::app::RecordingConfig> {
  static tavlet::Result<tavlet::app::RecordingConfig> read(const Json& value) {
    return tavlet::app::read_recording_config(value);
  }
};
