// Seam until the displays layer offers the lookup by source id.
#include "hooks/input_tracker.h"

namespace tavlet::hooks {

platform::MonitorRect default_monitor_rect_for_source(std::string_view source_id) {
  const platform::DesktopSize desktop = platform::desktop_size();
  return {0, 0, desktop.width_px, desktop.height_px};
}

}  // namespace tavlet::hooks
