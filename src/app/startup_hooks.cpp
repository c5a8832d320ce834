#include "app/startup.h"
#include "app/recording/recording_notices.h"
#include "project/project_paths.h"
#include "capture/capture_exclusion.h"
#include "tools/ffmpeg_locator.h"

namespace tavlet::app {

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
    begin_finishing_interrupted_recordings(project::projects_root_dir(), [] { return tools::find_ffmpeg(); });
  };
  return hooks;
}

}  // namespace tavlet::app
