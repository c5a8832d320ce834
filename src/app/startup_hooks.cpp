#include "app/startup.h"
#include "app/recording/recording_notices.h"
#include "app/recording/session_mixes.h"
#include "app/recording/storage_folders.h"
#include "base/log.h"
#include "audio/input_devices.h"
#include "base/events.h"
#include "project/project_paths.h"
#include "capture/capture_exclusion.h"
#include "platform/input_events.h"
#include "tools/ffmpeg_locator.h"

namespace tavlet::app {
namespace {

constexpr std::string_view kInputWithheldNotice =
    "This Wayland desktop does not let Tavlet read the mouse buttons and keys: recordings keep the pointer's "
    "path but no clicks or key presses, so automatic zooms have no clicks to follow, and F9/F10 do not reach "
    "Tavlet: pause and stop from the recorder bar. To record clicks and keys, add your user to the input group "
    "(sudo usermod -aG input $USER; every program you run can then read them) and log in again.";

}  // namespace

// The setup step's hooks of this build. The media permission grant needs no
// step of its own here: the page host grants camera and microphone to the
// program's own pages when they ask. The tray joins through the host.
SetupHooks default_setup_hooks() {
  SetupHooks hooks;
  hooks.grant_webview_media_permissions = nullptr;
  hooks.extract_binaries = [] { return tools::extract_binaries(); };
  hooks.setup_tray = nullptr;
  hooks.apply_capture_exclusion = [](AppHandle& app, std::string_view label, bool exclude) {
    capture::apply_capture_exclusion(label, app.native_window_id(label), exclude);
  };
  hooks.finish_interrupted_recordings = [] {
    // What the desktop withholds from every take goes out with the start-up's
    // other notices, once.
    if (!platform::desktop_input_visible()) add_recording_notice(std::string(kInputWithheldNotice));
    const std::filesystem::path root = project::projects_root_dir();
    // Sessions that lost their mixed video (a quit during the mix, a crash)
    // get it made, in the projects folder and in the storage folders.
    auto remake_mixes = [root] {
      const FinalizeTools tools = default_finalize_tools();
      size_t made = remake_missing_mixed_videos(root, tools);
      for (const std::filesystem::path& folder : remembered_storage_folders()) {
        made += remake_missing_mixed_videos(folder, tools);
      }
      if (made > 0) Logger{"Tavlet"}.info("Made {} lost mixed video(s) again", made);
    };
    begin_finishing_interrupted_recordings(root, [] { return tools::find_ffmpeg(); }, std::move(remake_mixes));
  };
  hooks.watch_audio_devices = [] {
    // Lives as long as the program: a microphone plugged in later shows in the lists.
    static auto watch = audio::watch_audio_input_devices([] { emit_event("audio-devices-changed"); });
  };
  return hooks;
}

}  // namespace tavlet::app
