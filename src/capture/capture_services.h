#pragma once
// What the capture code needs from the rest of the program: the FFmpeg path,
// the preferred H.264 encoder, the application log and the tray tooltip. The
// defaults are the tool services (find_ffmpeg, preferred_encoder, app_log) and
// no tray; the host installs the tray hook, tests replace the tools.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace tavlet::capture {

struct CaptureServices {
  // Path of the ffmpeg executable; may block (first call may search folders).
  std::function<std::string()> find_ffmpeg;
  // Name of the H.264 encoder; may block on its first call (encoder trial).
  std::function<std::string()> preferred_encoder;
  // Appends one line to the application log files.
  std::function<void(std::string_view)> app_log;
  // Shows the elapsed recording time in the tray tooltip. Called on the frame
  // writer thread once per recorded second: must only post and return.
  std::function<void(uint64_t elapsed_secs)> update_tray_timer;
};

// Installs the services; members left empty keep their defaults. Any thread.
void set_capture_services(CaptureServices services);

// The services in force, with every member set. Any thread.
std::shared_ptr<const CaptureServices> capture_services();

// Shorthand for capture_services()->app_log(line).
void capture_app_log(std::string_view line);

}  // namespace tavlet::capture
