#pragma once
// The compositor's look settings from an export request.
#include "compositor/compositor.h"
#include "export/export_records.h"

namespace tavlet::exporter {

// The export settings with the export's defaults applied (absent lists are
// empty, absent look settings take the defaults above).
compositor::CompositorSettings compositor_settings_from(const OfflineExportConfig& config);

}  // namespace tavlet::exporter
