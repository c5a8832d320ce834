#pragma once
// The tray's actions over the application: the recording command bodies and
// the window `main` through the app handle.
#include "app/tray_model.h"

namespace tavlet::app {

struct AppState;
class AppHandle;

// Pause, resume and stop run the recording commands' bodies and drop their
// results (a refusal without a recording included); show_main unminimises, shows and focuses `main` when it exists.
// `state` and `app` live for the whole process.
TrayActions make_tray_actions(AppState& state, AppHandle& app);

}  // namespace tavlet::app
