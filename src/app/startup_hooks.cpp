#include "app/startup.h"

namespace tavlet::app {

// Each hook joins when its subsystem lands: the media permission grant, the
// installation of the FFmpeg tools, the tray icon and the capture exclusion.
// Until then the step is skipped without a message.
SetupHooks default_setup_hooks() {
  SetupHooks hooks;
  hooks.grant_webview_media_permissions = nullptr;
  hooks.extract_binaries = nullptr;
  hooks.setup_tray = nullptr;
  hooks.apply_capture_exclusion = nullptr;
  return hooks;
}

}  // namespace tavlet::app
