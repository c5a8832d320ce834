#pragma once
// The compositor's look settings from an export request.
#include <vector>

#include "compositor/compositor.h"
#include "export/export_records.h"

namespace tavlet::exporter {

// The export settings with the looks file's defaults for absent keys.
compositor::CompositorSettings compositor_settings_from(const OfflineExportConfig& config);

// The tracked input of the request: its events, or, when it sends none, its
// cursor path with every click sample a press.
std::vector<compositor::MotionEvent> motion_events_from(const OfflineExportConfig& config);

}  // namespace tavlet::exporter
