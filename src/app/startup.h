#pragma once
// Start-up of the application: the window operations the native side needs of
// the page host, the process-wide application handle, the setup step that runs
// once the windows exist, the placement of the recorder bar and the fixed
// start-up order.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace tavlet::app {

// A monitor as the page host reports it: position and size in physical pixels.
struct MonitorInfo {
  std::string name;
  int32_t x_px = 0;
  int32_t y_px = 0;
  uint32_t width_px = 0;
  uint32_t height_px = 0;
  double scale_factor = 1.0;
};

// Window operations of the page host, addressed by window label. Sizes and
// positions are logical pixels. Every method must be called on the GUI thread;
// other threads go through post_to_gui, which returns at once. A missing window
// makes an operation a no-op that reports false.
class AppHandle {
 public:
  virtual ~AppHandle() = default;

  virtual bool has_window(std::string_view label) const = 0;
  virtual bool show_window(std::string_view label) = 0;
  virtual bool hide_window(std::string_view label) = 0;
  virtual bool focus_window(std::string_view label) = 0;
  virtual bool minimize_window(std::string_view label) = 0;
  virtual bool unminimize_window(std::string_view label) = 0;
  virtual bool set_window_title(std::string_view label, std::string_view title) = 0;
  virtual bool set_window_always_on_top(std::string_view label, bool on_top) = 0;
  virtual bool set_window_size(std::string_view label, double width, double height) = 0;
  virtual bool set_window_position(std::string_view label, double x, double y) = 0;
  // The primary monitor and the monitor the window is on; nothing when unknown.
  virtual std::optional<MonitorInfo> primary_monitor(std::string_view label) const = 0;
  virtual std::optional<MonitorInfo> current_monitor(std::string_view label) const = 0;
  // The native (X11) id of the window, once it has one.
  virtual std::optional<uint64_t> native_window_id(std::string_view label) const = 0;
  // Asks the event loop to end with `exit_code`; returns at once.
  virtual void request_exit(int exit_code) = 0;
  // Runs `work` on the GUI thread later; never waits. Any thread.
  virtual void post_to_gui(std::function<void()> work) = 0;
  // Lets the pages load the media of a session folder the program records
  // into or opens a project from, wherever it lies (that folder and below).
  // Any thread.
  virtual void allow_session_folder(std::string_view folder) {}
};

// The once-set process-wide handle. Empty until setup_app stores it; a second
// store is ignored. Any thread.
void set_global_app_handle(std::shared_ptr<AppHandle> handle);
std::shared_ptr<AppHandle> global_app_handle();

// The recorder bar, 320 x 44 logical pixels, centred on the whole primary
// monitor with its bottom edge 60 logical pixels above the monitor's.
inline constexpr double kOverlayWidth = 320.0;
inline constexpr double kOverlayHeight = 44.0;
inline constexpr double kOverlayBottomGap = 60.0;

struct OverlayPlacement {
  double x = 0;  // logical pixels
  double y = 0;
  double width = kOverlayWidth;
  double height = kOverlayHeight;
};

OverlayPlacement overlay_placement(const MonitorInfo& monitor);

// Sizes and places `overlay` on the primary monitor; leaves it as it is when
// no primary monitor is known. Also used when a recording starts.
void place_overlay(AppHandle& app);

// Steps of the setup whose bodies live in other subsystems. An empty function
// is skipped silently (the subsystem has not landed yet).
struct SetupHooks {
  std::function<void()> grant_webview_media_permissions;
  std::function<Status()> extract_binaries;
  std::function<Status(AppHandle&)> setup_tray;
  std::function<void(AppHandle&, std::string_view label, bool exclude)> apply_capture_exclusion;
  // Starts finishing the recordings a crash or power cut left unfinished.
  std::function<void()> finish_interrupted_recordings;
  // Starts telling the pages when a capture device comes or goes.
  std::function<void()> watch_audio_devices;
};

// The hooks of this build (startup_hooks.cpp wires the subsystems that exist).
SetupHooks default_setup_hooks();

// The setup step: permission grant, handle, tools, tray, show and focus
// `main`, capture exclusion and placement of `overlay`, exclusion of
// `recording_border`, then the finishing of interrupted recordings (on a
// thread of its own) and the watch on the capture devices. Never fails. GUI
// thread.
void setup_app(const std::shared_ptr<AppHandle>& app, const SetupHooks& hooks);

// The start-up order. Each step runs after the previous one has finished.
struct StartupSteps {
  std::function<void()> grant_webview_media_permissions;
  std::function<void()> create_application;   // page schemes, toolkit object
  std::function<void()> create_state;          // AppState, registered with the host
  std::function<void()> register_handlers;     // bridge, dispatcher, events, window events
  std::function<Status()> build_configuration; // on an 8 MiB stack thread
  std::function<Status()> build_application;   // windows and web views
  std::function<int()> run_event_loop;         // calls setup_app when the loop starts
};

// Exit code 101 when the configuration or the application cannot be built
// (with a line on standard error), else what the event loop returns.
int run_startup(const StartupSteps& steps);

}  // namespace tavlet::app
